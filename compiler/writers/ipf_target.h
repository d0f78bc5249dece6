// The target writer for IPF source for the IPF compiler.
#pragma once

#include <string_view>

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TIpfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  void ApplyTargetSwitches(WriterRun& run) const override;
  std::vector<const char*> ConditionNames(const WriterRun& run) const override;
  std::string OutputFilesText(const WriterRun& run) const override;
  const char* FootnoteAnchorText(const WriterRun& run) const override;
  void NameRunFiles(WriterRun& run) const override;
  void WriteRunStart(WriterRun& run) const override;
  bool ClosesListsWithEndMarkup(const WriterRun& run) const override;
  bool EndsTextWithTopicEnd(const WriterRun& run) const override;
  void WriteIndentGroupEnd(WriterRun& run) const override;
  void WriteRunEnd(WriterRun& run) const override;
  void WriteProjectFiles(WriterRun& run) const override;
  void ReportCreatedFiles(WriterRun& run, std::int64_t pageCount) const override;
  void AnnounceOutputReady(WriterRun& run) const override;
  std::string PictureCopyName(const WriterRun& run, const std::string& name) const override;
  void MakePictureDirectory(const WriterRun& run) const override;
  bool LinksIntoHelpFiles(const WriterRun& run) const override;
  bool NumbersExternalTopics(const WriterRun& run) const override;
  std::string ExternalFileName(const WriterRun& run, std::string name) const override;
  bool TakesFrameCommand(const WriterRun& run, std::string_view argument) const override;
  bool AllowsUrlBlocks(const WriterRun& run) const override;

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----
  // heading lines and the heading pass
  void WriteHeadingEnd(WriterRun& run, char tagDigit, int lastLevel) const override;
  bool CopiesHeadingText(const WriterRun& run) const override;
  bool WritesHeadingCopy(const WriterRun& run, char letter) const override;
  void WriteHeadingCopyStart(WriterRun& run) const override;
  bool LinksGroupToMainChapter(const WriterRun& run) const override;
  void WriteHeadingCopyText(WriterRun& run, std::string_view text, int level,
                            char letter) const override;
  void WriteHeadingCopyEnd(WriterRun& run) const override;
  void WriteAfterHeading(WriterRun& run) const override;
  bool MainChapterLinkSetsFont() const override;
  void WriteMainChapterLinkEnd(WriterRun& run) const override;
  bool IdWordNamesPage() const override;
  bool IdWordNamesTopic() const override;

  // topic switch and the output pass
  bool ListsHaveEndTags(const WriterRun& run) const override;
  bool NestsIndentation(const WriterRun& run) const override;
  bool EndNestedIndentation(WriterRun& run) const override;
  bool IndentsInGroups(const WriterRun& run) const override;
  bool LineEndIsWordSpace(const WriterRun& run) const override;
  bool WritesGapBreaks(const WriterRun& run) const override;
  bool WritesChapterLinks(const WriterRun& run) const override;
  bool HasSubchapterLists(const WriterRun& run) const override;
  void WriteSubchapterListStart(WriterRun& run) const override;
  void WriteSubchapterListItem(WriterRun& run) const override;
  void WriteSubchapterListEnd(WriterRun& run) const override;
  bool StartsFileAtHeading(const WriterRun& run, std::uint8_t level) const override;
  void WriteGroupFrameset(WriterRun& run, THeadingNode* node, std::int32_t group) const override;
  void OpenTopicFile(WriterRun& run, THeadingNode* node, bool groupPage,
                     const TFootnoteFrame& frame) const override;
  void WriteTopicFileTitle(WriterRun& run, bool groupPage) const override;
  void WriteTopicFileRule(WriterRun& run) const override;
  bool WriteHeadingRule(WriterRun& run, std::uint8_t level) const override;
  void WriteTopicLineBlockEnd(WriterRun& run) const override;
  void WriteTopicBodyEnd(WriterRun& run, bool topicOpen) const override;
  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override;
  void WriteHeadingTextEnd(WriterRun& run) const override;
  void WriteHeadingEndBeforeDotLine(WriterRun& run) const override;
  bool WriteTextStartAfterHeading(WriterRun& run, bool centered) const override;
  void WriteFootnoteTopicStart(WriterRun& run, std::uint16_t number, char font) const override;
  void WriteFootnoteTopicEnd(WriterRun& run) const override;
  void WriteRawHtmlChar(WriterRun& run, std::uint8_t c) const override;
  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  TFootnotePlace FootnotePlace(const WriterRun& run) const override;
  bool ReportsFootnoteInFootnote(const WriterRun& run) const override;
  void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override;
  void WriteFootnoteEnd(WriterRun& run, const std::string& anchor,
                        const std::string& picture) const override;
  void WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const override;
  void WriteFootnoteNoteLineEnd(WriterRun& run, bool lineBreak) const override;
  void WriteFootnoteNoteEnd(WriterRun& run) const override;
  bool KeepsBlankAfterFootnote(const WriterRun& run) const override;
  bool NestsListMarkup(const WriterRun& run) const override;
  bool ListItemRepeatsLinks(const WriterRun& run) const override;
  void WriteIndentMargin(WriterRun& run) const override;
  void WriteListOpen(WriterRun& run, std::int32_t listType) const override;
  void WriteListItemStart(WriterRun& run, int level, std::int32_t listType,
                          int counter) const override;
  void WriteListItemTextStart(WriterRun& run) const override;
  void WriteListParagraphsEnd(WriterRun& run) const override;
  void WriteIndentGroupStart(WriterRun& run) const override;
  void WriteLineDrawingLineEnd(WriterRun& run) const override;
  std::string PictureFileName(const WriterRun& run, const std::string& directory,
                              std::string_view name) const override;
  const char* DefaultPictureExtension(const WriterRun& run) const override;
  void WritePicture(WriterRun& run, const std::string& name, std::uint8_t alignment,
                    TPictureSizeKb sizeKb) const override;

  // ---- end of running text ----

  // ---- Dot commands ----

  bool CentringBreaksLine() const override;
  void WriteCentreStart(WriterRun& run) const override;
  void WriteCentreEnd(WriterRun& run) const override;
  void SetLeftMargin(WriterRun& run, int level) const override;
  bool HasHorizontalRule() const override;
  void WriteHorizontalRule(WriterRun& run) const override;
  void WriteTitle(WriterRun& run) const override;
  void WriteBrowseButtons(WriterRun& run) const override;
  bool FontCommandEndsList() const override;
  void TakeTopicId(WriterRun& run, std::string_view text) const override;
  bool IncludesMarkupFiles() const override;
  void WriteColonLine(WriterRun& run, std::string_view line) const override;
  void WriteAngleLine(WriterRun& run, std::string_view line) const override;
  bool StartFrameGroup(WriterRun& run) const override;
  bool KeepsExternalBlocks() const override;
  bool UrlBlockEntriesExternal(const WriterRun& run) const override;
  void WriteRawBlockStart(WriterRun& run) const override;
  bool HeadingEndStartsLineCount(const WriterRun& run) const override;
  bool ReopensIndentAfterHeading() const override;
  void WriteHeadingEndBeforeCommand(WriterRun& run) const override;
  bool ReservesNumbers() const override;

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  TLinkOpening WriteLinkOpening(WriterRun& run, const TIndexEntry& e,
                                bool programFile) const override;
  bool HasStatusTexts(const WriterRun& run) const override;
  void WriteLinkAddressStart(WriterRun& run, const std::string& file) const override;
  void WriteLinkAddressRest(WriterRun& run, const TIndexEntry& e, bool headingAnchor,
                            bool groupTarget) const override;
  void WriteStatusTextStart(WriterRun& run, bool leaving) const override;
  void WriteStatusTextEnd(WriterRun& run) const override;
  void WriteLinkAddressEnd(WriterRun& run) const override;
  const char* UrlIconExtension(const WriterRun& run) const override;
  bool AddressesFilesAsUrls(const WriterRun& run) const override;
  void WriteExternalLinkOpening(WriterRun& run, const std::string& address) const override;
  std::string LinkCloseText(const WriterRun& run, const TIndexEntry& e,
                            TTopicNamer nameTopic) const override;
  void WriteUrlLinkEnd(WriterRun& run, const std::string& url) const override;
  bool HasInternalLinks(const WriterRun& run) const override;
  bool HasMailLinks(const WriterRun& run) const override;
  void WriteExternalLinkList(WriterRun& run) const override;
  void WriteListEnd(WriterRun& run, std::int32_t kind) const override;
  TLineEndMarkup LineEndMarkup(const WriterRun& run, bool centred) const override;
  void WriteIncludedFileStart(WriterRun& run) const override;
  void WriteLineBlockStart(WriterRun& run) const override;
  void WriteLineBlockEnd(WriterRun& run) const override;
  bool DrawsBoxCharacters(const WriterRun& run) const override;
  void WriteLineDrawingStart(WriterRun& run) const override;
  void WriteLineDrawingEnd(WriterRun& run) const override;
  bool HasRowSpans(const WriterRun& run) const override;
  bool WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string& attributes,
                       const std::string& title, const std::vector<int>& columnStarts, int widest,
                       bool lastHasCells) const override;
  void WriteTableCaptionEnd(WriterRun& run) const override;
  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<int>& marks) const override;
  void WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                           const TTableCellFacts& cell) const override;
  void WriteTableLineJoin(WriterRun& run, bool withBlank) const override;
  void WriteTableCellEnd(WriterRun& run, TTableWriting& tw, int colSpan) const override;
  void WriteTableEnd(WriterRun& run, TTableWriting& tw) const override;
  // ---- end of links, lists, tables, line blocks, index and contents ----

  // ---- Shared writers ----

  void WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const override;
  void WriteToggleSwitch(WriterRun& run, std::string& f, int toggle, bool on) const override;
  void WriteToggleHighlight(WriterRun& run) const override;
  void WriteLineBreak(WriterRun& run) const override;
  void WriteParagraphBreak(WriterRun& run) const override;
  bool DropsLineEndsInCentredBlock() const override;
  bool TakesLastToggleDefinition() const override;
  bool DoublesBackslashInScripts() const override;
  void WriteInlineGraphic(WriterRun& run, std::string_view name) const override;
  void WriteGraphicCharPicture(WriterRun& run, std::string_view name) const override;
  void WriteIndexMarkerTags(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                            const std::string& first, const std::string& second) const override;
  void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const override;

  void WritePanelIdDefinition(WriterRun& run, const std::string& word,
                              const std::string& numberText) const override;
  void WriteHelpTableFiles(WriterRun& run) const override;
  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t group) const override;

  bool BareFrameNumberIsHori(const WriterRun& run) const override;

  // ---- end of shared writers ----
};

}  // namespace skeldon
