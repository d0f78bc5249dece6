// The target writer for HTML pages with frames, without frames (/noframes, "footnotes") and for
// HTML Help.
#pragma once

#include <string_view>

#include "compiler/writers/target_writer.h"

namespace skeldon {

class THtmlTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  void ApplyTargetSwitches(CompilerRun& run) const override;
  std::vector<const char*> ConditionNames(const CompilerRun& run) const override;
  std::string OutputFilesText(const CompilerRun& run) const override;
  const char* FootnoteAnchorText(const CompilerRun& run) const override;
  void NameRunFiles(CompilerRun& run) const override;
  void WriteRunStart(CompilerRun& run) const override;
  bool ClosesListsWithEndMarkup(const CompilerRun& run) const override;
  bool EndsTextWithTopicEnd(const CompilerRun& run) const override;
  void WriteIndentGroupEnd(CompilerRun& run) const override;
  void WriteRunEnd(CompilerRun& run) const override;
  void WriteProjectFiles(CompilerRun& run) const override;
  void ReportCreatedFiles(CompilerRun& run, std::int64_t pageCount) const override;
  void AnnounceOutputReady(CompilerRun& run) const override;
  std::string PictureCopyName(const CompilerRun& run, const std::string& name) const override;
  void MakePictureDirectory(const CompilerRun& run) const override;
  bool LinksIntoHelpFiles(const CompilerRun& run) const override;
  bool NumbersExternalTopics(const CompilerRun& run) const override;
  std::string ExternalFileName(const CompilerRun& run, std::string name) const override;
  bool TakesFrameCommand(const CompilerRun& run, std::string_view argument) const override;
  bool AllowsUrlBlocks(const CompilerRun& run) const override;

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----
  // heading lines and the heading pass
  void WriteHeadingEnd(CompilerRun& run, char tagDigit, int lastLevel) const override;
  bool CopiesHeadingText(const CompilerRun& run) const override;
  bool WritesHeadingCopy(const CompilerRun& run, char letter) const override;
  void WriteHeadingCopyStart(CompilerRun& run) const override;
  bool LinksGroupToMainChapter(const CompilerRun& run) const override;
  void WriteHeadingCopyText(CompilerRun& run, std::string_view text, int level,
                            char letter) const override;
  void WriteHeadingCopyEnd(CompilerRun& run) const override;
  void WriteAfterHeading(CompilerRun& run) const override;
  bool MainChapterLinkSetsFont() const override;
  void WriteMainChapterLinkEnd(CompilerRun& run) const override;
  bool IdWordNamesPage() const override;
  bool IdWordNamesTopic() const override;

  // topic switch and the output pass
  bool ListsHaveEndTags(const CompilerRun& run) const override;
  bool NestsIndentation(const CompilerRun& run) const override;
  bool EndNestedIndentation(CompilerRun& run) const override;
  bool IndentsInGroups(const CompilerRun& run) const override;
  bool LineEndIsWordSpace(const CompilerRun& run) const override;
  bool WritesGapBreaks(const CompilerRun& run) const override;
  bool WritesChapterLinks(const CompilerRun& run) const override;
  bool HasSubchapterLists(const CompilerRun& run) const override;
  void WriteSubchapterListStart(CompilerRun& run) const override;
  void WriteSubchapterListItem(CompilerRun& run) const override;
  void WriteSubchapterListEnd(CompilerRun& run) const override;
  bool StartsFileAtHeading(const CompilerRun& run, std::uint8_t level) const override;
  void WriteGroupFrameset(CompilerRun& run, THeadingNode* node, std::int32_t group) const override;
  void OpenTopicFile(CompilerRun& run, THeadingNode* node, bool groupPage,
                     const TFootnoteFrame& frame) const override;
  void WriteTopicFileTitle(CompilerRun& run, bool groupPage) const override;
  void WriteTopicFileRule(CompilerRun& run) const override;
  bool WriteHeadingRule(CompilerRun& run, std::uint8_t level) const override;
  void WriteTopicLineBlockEnd(CompilerRun& run) const override;
  void WriteTopicBodyEnd(CompilerRun& run, bool topicOpen) const override;
  void WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const override;
  void WriteHeadingTextEnd(CompilerRun& run) const override;
  void WriteHeadingEndBeforeDotLine(CompilerRun& run) const override;
  bool WriteTextStartAfterHeading(CompilerRun& run, bool centered) const override;
  void WriteFootnoteTopicStart(CompilerRun& run, std::uint16_t number, char font) const override;
  void WriteFootnoteTopicEnd(CompilerRun& run) const override;
  void WriteRawHtmlChar(CompilerRun& run, std::uint8_t c) const override;
  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  TFootnotePlace FootnotePlace(const CompilerRun& run) const override;
  bool ReportsFootnoteInFootnote(const CompilerRun& run) const override;
  void WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override;
  void WriteFootnoteEnd(CompilerRun& run, const std::string& anchor,
                        const std::string& picture) const override;
  void WriteFootnoteNoteChar(CompilerRun& run, std::uint8_t c) const override;
  void WriteFootnoteNoteLineEnd(CompilerRun& run, bool lineBreak) const override;
  void WriteFootnoteNoteEnd(CompilerRun& run) const override;
  bool KeepsBlankAfterFootnote(const CompilerRun& run) const override;
  bool NestsListMarkup(const CompilerRun& run) const override;
  bool ListItemRepeatsLinks(const CompilerRun& run) const override;
  void WriteIndentMargin(CompilerRun& run) const override;
  void WriteListOpen(CompilerRun& run, std::int32_t listType) const override;
  void WriteListItemStart(CompilerRun& run, int level, std::int32_t listType,
                          int counter) const override;
  void WriteListItemTextStart(CompilerRun& run) const override;
  void WriteListParagraphsEnd(CompilerRun& run) const override;
  void WriteIndentGroupStart(CompilerRun& run) const override;
  void WriteLineDrawingLineEnd(CompilerRun& run) const override;
  std::string PictureFileName(const CompilerRun& run, const std::string& directory,
                              std::string_view name) const override;
  const char* DefaultPictureExtension(const CompilerRun& run) const override;
  void WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                    TPictureSizeKb sizeKb) const override;

  // ---- end of running text ----

  // ---- Dot commands ----

  bool CentringBreaksLine() const override;
  void WriteCentreStart(CompilerRun& run) const override;
  void WriteCentreEnd(CompilerRun& run) const override;
  void SetLeftMargin(CompilerRun& run, int level) const override;
  bool HasHorizontalRule() const override;
  void WriteHorizontalRule(CompilerRun& run) const override;
  void WriteTitle(CompilerRun& run) const override;
  void WriteBrowseButtons(CompilerRun& run) const override;
  bool FontCommandEndsList() const override;
  void TakeTopicId(CompilerRun& run, std::string_view text) const override;
  bool IncludesMarkupFiles() const override;
  void WriteColonLine(CompilerRun& run, std::string_view line) const override;
  void WriteAngleLine(CompilerRun& run, std::string_view line) const override;
  bool StartFrameGroup(CompilerRun& run) const override;
  bool KeepsExternalBlocks() const override;
  bool UrlBlockEntriesExternal(const CompilerRun& run) const override;
  void WriteRawBlockStart(CompilerRun& run) const override;
  bool HeadingEndStartsLineCount(const CompilerRun& run) const override;
  bool ReopensIndentAfterHeading() const override;
  void WriteHeadingEndBeforeCommand(CompilerRun& run) const override;
  bool ReservesNumbers() const override;

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  TLinkOpening WriteLinkOpening(CompilerRun& run, const TIndexEntry& e,
                                bool programFile) const override;
  bool HasStatusTexts(const CompilerRun& run) const override;
  void WriteLinkAddressStart(CompilerRun& run, const std::string& file) const override;
  void WriteLinkAddressRest(CompilerRun& run, const TIndexEntry& e, bool headingAnchor,
                            bool groupTarget) const override;
  void WriteStatusTextStart(CompilerRun& run, bool leaving) const override;
  void WriteStatusTextEnd(CompilerRun& run) const override;
  void WriteLinkAddressEnd(CompilerRun& run) const override;
  const char* UrlIconExtension(const CompilerRun& run) const override;
  bool AddressesFilesAsUrls(const CompilerRun& run) const override;
  void WriteExternalLinkOpening(CompilerRun& run, const std::string& address) const override;
  std::string LinkCloseText(const CompilerRun& run, const TIndexEntry& e,
                            TTopicNamer nameTopic) const override;
  void WriteUrlLinkEnd(CompilerRun& run, const std::string& url) const override;
  bool HasInternalLinks(const CompilerRun& run) const override;
  bool HasMailLinks(const CompilerRun& run) const override;
  void WriteExternalLinkList(CompilerRun& run) const override;
  void WriteListEnd(CompilerRun& run, std::int32_t kind) const override;
  TLineEndMarkup LineEndMarkup(const CompilerRun& run, bool centred) const override;
  void WriteIncludedFileStart(CompilerRun& run) const override;
  void WriteLineBlockStart(CompilerRun& run) const override;
  void WriteLineBlockEnd(CompilerRun& run) const override;
  bool DrawsBoxCharacters(const CompilerRun& run) const override;
  void WriteLineDrawingStart(CompilerRun& run) const override;
  void WriteLineDrawingEnd(CompilerRun& run) const override;
  bool HasRowSpans(const CompilerRun& run) const override;
  bool WriteTableStart(CompilerRun& run, TTableWriting& tw, const std::string& attributes,
                       const std::string& title, const std::vector<int>& columnStarts, int widest,
                       bool lastHasCells) const override;
  void WriteTableCaptionEnd(CompilerRun& run) const override;
  void WriteTableRowStart(CompilerRun& run, TTableWriting& tw,
                          const std::vector<int>& marks) const override;
  void WriteTableCellStart(CompilerRun& run, TTableWriting& tw,
                           const TTableCellFacts& cell) const override;
  void WriteTableLineJoin(CompilerRun& run, bool withBlank) const override;
  void WriteTableCellEnd(CompilerRun& run, TTableWriting& tw, int colSpan) const override;
  void WriteTableEnd(CompilerRun& run, TTableWriting& tw) const override;
  // ---- end of links, lists, tables, line blocks, index and contents ----

  // ---- Shared writers ----

  void WriteFontMarkup(CompilerRun& run, std::string& f, char letter, bool toggle) const override;
  void WriteToggleSwitch(CompilerRun& run, std::string& f, int toggle, bool on) const override;
  void WriteToggleHighlight(CompilerRun& run) const override;
  void WriteLineBreak(CompilerRun& run) const override;
  void WriteParagraphBreak(CompilerRun& run) const override;
  bool DropsLineEndsInCentredBlock() const override;
  bool TakesLastToggleDefinition() const override;
  bool DoublesBackslashInScripts() const override;
  void WriteInlineGraphic(CompilerRun& run, std::string_view name) const override;
  void WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const override;
  void WriteIndexMarkerTags(CompilerRun& run, TIndexEntry& e, bool several, bool inverted,
                            const std::string& first, const std::string& second) const override;
  void WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const override;

  void WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                              const std::string& numberText) const override;
  void WriteHelpTableFiles(CompilerRun& run) const override;
  void WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t group) const override;

  bool BareFrameNumberIsHori(const CompilerRun& run) const override;

  // ---- end of shared writers ----
};

}  // namespace skeldon
