/*
 * A dialog that loads one picture, either a bitmap or a metafile, from the clipboard or a file,
 * shows it scaled to fit under its controls, and saves it in one of five formats into the current
 * document's folder. The loaders fill bitmap_ or metafile_ and empty the other, choose
 * formatIndex_ from the picture, then call SelectFormat, SetImageDimensions and NameForFormat in
 * that order. A format click may turn a metafile into a bitmap, at the size BerechneGroesse
 * computes from the editor's request. When opened through OpenFromEditor, a successful save sends
 * a ".BM" line and, after a delay, the done command through the hooks that ConnectEditorLink
 * installs.
 */
#include "formatter/windows/graphics_file_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/common/notifications.h"
#include "formatter/common/picture_files.h"
#include "formatter/windows/form_captions.h"
#include "platform/files.h"
#include "platform/picture_encoders.h"

namespace tavrel {

namespace {

// German texts in code page 850, as every message of the catalogue.
const MessageTexts kMetafileVariable{
    "Metafile mit variabler Gr\x94\xE1"
    "e",
    "Metafile with variable size"};
const MessageTexts kSize{
    "Gr\x94\xE1"
    "e: ",
    "size: "};
const MessageTexts kRequiredFor{
    "geforderte Gr\x94\xE1"
    "e bei ",
    "required size for "};
const MessageTexts kLoadingClipboard{"Lade Grafik von der Zwischenablage, bitte warten!",
                                     "Loading graphic from clipboard, please wait!"};
const MessageTexts kNoClipboardGraphic{"Zwischenablage enth\x84lt keine Grafik!",
                                       "Clipboard does not contain a graphic!"};
const MessageTexts kSelectFormat{"W\x84hlen Sie zuerst ein Grafikformat aus!",
                                 "Select a graphics format first!"};
const MessageTexts kLoadedClipboard{"Grafik aus Zwischenablage geladen",
                                    "Graphic loaded from clipboard"};
const MessageTexts kLoadingFile{"Lade Grafik-Datei, bitte warten!",
                                "Loading graphic file, please wait!"};
const MessageTexts kLoadedFile{"Grafik geladen von Datei ", "Graphic loaded from file "};
const MessageTexts kFileNotFound{"Grafikdatei ", "Graphics file "};
const MessageTexts kFileNotFoundEnd{" nicht gefunden!", " not found."};
const MessageTexts kFileUnreadable{" kann nicht gelesen werden: ", " cannot be read: "};
// The reason of a failed load in German; English shows the reader's own words.
const MessageTexts kNoPictureFormat{"kein bekanntes Grafikformat", "no known picture format"};
const MessageTexts kPictureDamaged{
    "die Grafikdaten sind besch\x84"
    "digt oder werden nicht unterst\x81tzt",
    "the picture data are damaged or not supported"};
const MessageTexts kSelectFile{"W\x84hlen Sie eine Grafikdatei aus", "Select a graphics file"};
const MessageTexts kEnterName{"Geben Sie zuerst einen Dateinamen ein!", "Enter a filename first!"};
const MessageTexts kBitmapToMetafile{"Konvertierung von Bitmap nach Metafile macht keinen Sinn!",
                                     "Conversion from Bitmap to Metafile does not make sense!"};
const MessageTexts kRunFromEditor{
    "Bitte rufen Sie den Grafikdialog von Dunmoor aus auf, andernfalls liegen keine "
    "Informationen zur Gr\x94\xE1"
    "e vor",
    "Please run the Graphic dialog from Dunmoor, otherwise Tavrel has no information about the "
    "required size"};
const MessageTexts kConverted{"Von Metafile nach Bitmap konvertierte Grafik",
                              "Bitmap converted from a Metafile"};
// A size of nothing would replace the picture by an empty one; a metafile without width has
// no height-to-width ratio.
const MessageTexts kPercentZero{
    "Die geforderte Gr\x94\xE1"
    "e ist leer: der Prozentsatz (.BW) ist 0.",
    "The required size is empty: the picture per cent (.BW) is 0."};
const MessageTexts kSizeEmpty{
    "Die geforderte Gr\x94\xE1"
    "e ist leer: keine Textbreite (.RM) bekannt.",
    "The required size is empty: no text width (.RM) is known."};
const MessageTexts kSizeTooLarge{
    "Die geforderte Gr\x94\xE1"
    "e ist zu gro\xE1.",
    "The required size is too large."};
const MessageTexts kNoWidth{
    "Das Metafile hat keine Breite: es kann nicht in eine Bitmap umgewandelt werden.",
    "The metafile has no width: it cannot be converted to a bitmap."};
const MessageTexts kNoPicture{"Laden Sie zuerst eine Grafik!", "Load a graphic first!"};
const MessageTexts kSaveFailed{"Die Grafikdatei konnte nicht gespeichert werden: ",
                               "Could not save the graphics file: "};
const MessageTexts kOutsideFolder{"Grafikdateien werden nur im Ordner des Dokuments gespeichert: ",
                                  "Graphics files are saved in the document's folder only: "};

// The order matches the radio buttons' ids and formatIndex_: index 0 is the bitmap format, 1 and 2
// the metafile formats.
const char* const kFileFilters[5] = {"BMP (*.bmp *.BMP)", "EMF (*.emf *.EMF)", "WMF (*.wmf *.WMF)",
                                     "GIF (*.gif *.GIF)", "JPG (*.jpg *.jpeg *.JPG *.JPEG)"};

// Indexed by formatIndex_ when saving, so it must keep the order of kFileFilters and
// kGraphicsFormats.
const platform::PictureFormat kPlatformFormats[5] = {
    platform::PictureFormat::bmp, platform::PictureFormat::emf, platform::PictureFormat::wmf,
    platform::PictureFormat::gif, platform::PictureFormat::jpeg};

// Each character is shifted by 'a' - 'A', so this gives a lower-case extension only when the
// kGraphicsFormats entry is all upper-case letters.
std::string LowerExtension(int index) {
  std::string ext = kGraphicsFormats[index];
  for (char& c : ext) c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Only the file-name part is searched, so a dot in a folder name is never taken; "a.b.JPG" gives
// "JPG" with its case kept, and a name without a dot gives "".
std::string ExtensionOf(const std::string& name) {
  const std::string file = ExtractFileNamePart(name);
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

platform::Bitmap BitmapFromImage(const QImage& image) {
  // Converting first makes every scan line hold 32-bit ARGB pixels, so each row can be copied as
  // width uint32 values into the row-major pixel vector.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  platform::Bitmap b;
  b.width = argb.width();
  b.height = argb.height();
  b.pixels.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
  for (int y = 0; y < b.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
    std::copy(row, row + b.width, b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width);
  }
  return b;
}

// The reverse of BitmapFromImage; it reads width pixels per row for height rows, so pixels must
// hold at least width x height entries.
QImage ImageFromBitmap(const platform::Bitmap& b) {
  QImage image(b.width, b.height, QImage::Format_ARGB32);
  for (int y = 0; y < b.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::copy(b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width,
              b.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * b.width, row);
  }
  return image;
}

// The metafile on the clipboard, under the names desktop programs give it.
std::optional<std::string> ClipboardMetafile(const QMimeData& data) {
  // The two EMF names are tried before the WMF ones, and the first type present is returned even
  // if a later one would also match.
  for (const char* type : {"image/x-emf", "image/emf", "image/x-wmf", "image/wmf"}) {
    if (!data.hasFormat(type)) continue;
    const QByteArray bytes = data.data(type);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return std::nullopt;
}

// Gives a comparable absolute folder: an empty name means the current folder, a relative one is
// joined to it, and weakly_canonical resolves ".." and links in the part that exists. Errors are
// ignored through ec. A path ending in a separator has no file name, so its parent is returned,
// and "/docs/" compares equal to "/docs".
std::filesystem::path AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = folder.empty() ? std::filesystem::current_path(ec)
                                           : std::filesystem::path(platform::resolve_path(folder));
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  p = std::filesystem::weakly_canonical(p, ec).lexically_normal();
  return p.has_filename() ? p : p.parent_path();
}

}  // namespace

// The object names set below are the names the caption table rows use to find each control of
// "Form11".
GraphicsFileDialog::GraphicsFileDialog(MainNotifier* mainWindow, QWidget* parent)
    : SecondaryForm("Form11", mainWindow, parent) {
  setWindowTitle("Graphics file");
  controls_ = new QWidget(this);
  Label3 = new QLabel("load from...", controls_);
  Label3->setObjectName("Label3");
  Button4 = new QPushButton("Clipboard", controls_);
  Button4->setObjectName("Button4");
  Button5 = new QPushButton("File", controls_);
  Button5->setObjectName("Button5");
  RadioGroup1 = new QGroupBox("File format", controls_);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setProperty("controlClass", "TRadioGroup");
  RadioButtons = new QButtonGroup(this);
  auto* formats = new QHBoxLayout(RadioGroup1);
  // Each button's id in RadioButtons is its format index, which idClicked passes to
  // Radiogroup1OnClick.
  for (int i = 0; i < 5; ++i) {
    RadioItems[i] = new QRadioButton(kGraphicsFormats[i], RadioGroup1);
    RadioButtons->addButton(RadioItems[i], i);
    formats->addWidget(RadioItems[i]);
  }
  Label1 = new QLabel("Filename for saving", controls_);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(controls_);
  Edit1->setObjectName("Edit1");
  Label2 = new QLabel(controls_);
  Label2->setObjectName("Label2");
  Button2 = new QPushButton("Save", controls_);
  Button2->setObjectName("Button2");
  Button1 = new QPushButton("Cancel", controls_);
  Button1->setObjectName("Button1");
  Button3 = new QPushButton("?", controls_);
  Button3->setObjectName("Button3");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setScaledContents(true);

  // The grid sits in controls_; Image1 is a direct child outside any layout, and
  // SetImageDimensions places it by hand below the bottom of controls_.
  auto* grid = new QGridLayout(controls_);
  grid->addWidget(Label3, 0, 0);
  grid->addWidget(Button4, 0, 1);
  grid->addWidget(Button5, 0, 2);
  grid->addWidget(RadioGroup1, 1, 0, 1, 6);
  grid->addWidget(Label1, 2, 0);
  grid->addWidget(Edit1, 2, 1, 1, 2);
  grid->addWidget(Button2, 2, 3);
  grid->addWidget(Button1, 2, 4);
  grid->addWidget(Button3, 2, 5);
  grid->addWidget(Label2, 3, 0, 1, 6);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(controls_);
  layout->addStretch(1);
  resize(640, 520);

  connect(Button4, &QPushButton::clicked, this, [this] { LadenVonClipboard(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5OnClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2OnClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { close(); });
  connect(Button3, &QPushButton::clicked, this, [this] {
    if (ShowHelp) ShowHelp(23);
  });
  connect(RadioButtons, &QButtonGroup::idClicked, this, [this](int id) { Radiogroup1OnClick(id); });
}

// Without settings the language is 0, and ShowMessage picks the text for that value.
std::uint8_t GraphicsFileDialog::Language() const { return Settings ? Settings->Language : 0; }

// Only an error box is shown, and only when a box service is set; without one the message is
// dropped.
void GraphicsFileDialog::Say(const MessageTexts& texts) {
  if (Boxes) Boxes->ShowMessageBox(ShowMessage(Language(), texts), kBoxError);
}

void GraphicsFileDialog::SetLabel2(const MessageTexts& texts, const std::string& tail) {
  Label2->setText(CaptionText(ShowMessage(Language(), texts) + tail));
}

void GraphicsFileDialog::SetButtonsEnabled(bool enabled) {
  for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5}) b->setEnabled(enabled);
}

// selecting_ is set during the change and cleared afterwards, including when this is reached from
// showEvent after closeEvent set it. In an exclusive group the checked button cannot be unchecked,
// so for an index outside 0..4 (for example -1) exclusivity is turned off while every item is
// cleared.
void GraphicsFileDialog::SelectFormat(int index) {
  selecting_ = true;
  if (index >= 0 && index < 5) {
    RadioItems[index]->setChecked(true);
  } else {
    RadioButtons->setExclusive(false);
    for (QRadioButton* item : RadioItems) item->setChecked(false);
    RadioButtons->setExclusive(true);
  }
  selecting_ = false;
}

// Must run before OpenFromEditor so that the size request, the insertion and the done command
// reach the editor. Without shared state the request is all zero, which BerechneGroesse then
// reports as an empty size.
void GraphicsFileDialog::ConnectEditorLink(const EditorLink& link) {
  PictureRequest = [link] {
    if (!link.State) return EditorPictureRequest{};
    return EditorPictureRequest{link.State->PicturePercent.load(),
                                link.State->PictureTextWidth.load()};
  };
  InsertIntoEditor = [this, link](const std::string& text, std::int32_t requestFlag,
                                  std::uint8_t selector) {
    return InsertTextIntoEditor(link, text, "", requestFlag, Files,
                                EditorInsertion{selector != 0, {}});
  };
  DialogDone = [this, link](std::uint8_t selector) {
    SendEditorCommand(link, EL_DIALOG_DONE, 0, Files, selector != 0);
  };
}

// With an unnamed picture WindowSelector keeps its earlier value; the clipboard is read instead of
// a file.
void GraphicsFileDialog::OpenFromEditor(bool named, std::uint8_t selector,
                                        const std::string& name) {
  CalledFromEditor = true;
  PictureNamed = named;
  if (named) WindowSelector = selector;
  show();
  raise();
  activateWindow();
  if (named)
    LadenVonDatei(name);
  else
    LadenVonClipboard();
}

// Clears every editor flag, so a later metafile-to-bitmap change is refused and a save sends
// nothing to the editor.
void GraphicsFileDialog::OpenWithFile(const std::string& name) {
  CalledFromEditor = false;
  PictureNamed = false;
  WindowSelector = 0;
  show();
  raise();
  activateWindow();
  if (!name.empty()) LadenVonDatei(name);
}

// Runs once after construction and again after each close, because closeEvent sets initialise_.
// Activating the layout first gives controls_ its real geometry, and its bottom plus 10 becomes
// the top of the picture.
void GraphicsFileDialog::showEvent(QShowEvent* event) {
  SecondaryForm::showEvent(event);
  if (!initialise_) return;
  initialise_ = false;
  layout()->activate();
  layoutDistance_ = controls_->geometry().bottom() + 10;
  SelectFormat(formatIndex_);
  SetImageDimensions();
}

// Setting selecting_ makes Radiogroup1OnClick ignore clicks until the next show, whose
// SelectFormat clears it again.
void GraphicsFileDialog::closeEvent(QCloseEvent* event) {
  initialise_ = true;
  selecting_ = true;
  SecondaryForm::closeEvent(event);
}

void GraphicsFileDialog::resizeEvent(QResizeEvent* event) {
  SecondaryForm::resizeEvent(event);
  SetImageDimensions();
}

void GraphicsFileDialog::wheelEvent(QWheelEvent* event) {
  // The picture fits the window, so there is nothing to scroll; the preview is told all the same.
  if (MainWindow()) MainWindow()->Post(MN_PREVIEW_REDRAW, 0);
  event->accept();
}

// An empty box clears the image. A bitmap is set at its own size and scaled by the label, while a
// metafile is drawn again at the box's size on each call, and a failed drawing leaves the label
// empty.
void GraphicsFileDialog::ShowPicture() {
  const QSize box = Image1->size();
  if (box.width() <= 0 || box.height() <= 0) {
    Image1->clear();
    return;
  }
  if (!bitmap_.empty()) {
    Image1->setPixmap(QPixmap::fromImage(ImageFromBitmap(bitmap_)));
    return;
  }
  const platform::PictureResult drawn =
      platform::render_metafile(metafile_, box.width(), box.height());
  if (drawn.ok())
    Image1->setPixmap(QPixmap::fromImage(ImageFromBitmap(drawn.bitmap)));
  else
    Image1->clear();
}

// The box is the window less 10 pixels on each side and the area above layoutDistance_. For
// example, a 620 x 400 box and an 800 x 400 picture: 400/620 = 0.645 is above 400/800 = 0.5, so
// the height becomes round(620 x 400 / 800) = 310 and the picture is shown at 620 x 310.
void GraphicsFileDialog::SetImageDimensions() {
  if (!HasPicture()) return;
  const int boxWidth = std::max(0, width() - 20);
  const int boxHeight = std::max(0, height() - layoutDistance_ - 10);
  const int pictureWidth = PictureIsMetafile() ? metafile_.width : bitmap_.width;
  const int pictureHeight = PictureIsMetafile() ? metafile_.height : bitmap_.height;
  Image1->setVisible(true);
  if (pictureWidth <= 0 || pictureHeight <= 0) {
    Image1->setGeometry(10, layoutDistance_, 0, 0);
  } else {
    int shownWidth = boxWidth, shownHeight = boxHeight;
    // The box's shape against the picture's: the side that is relatively longer is cut.
    if (static_cast<double>(boxHeight) / boxWidth >
        static_cast<double>(pictureHeight) / pictureWidth)
      shownHeight = static_cast<int>(
          std::lround(static_cast<double>(boxWidth) * pictureHeight / pictureWidth));
    else
      shownWidth = static_cast<int>(
          std::lround(static_cast<double>(boxHeight) * pictureWidth / pictureHeight));
    Image1->setGeometry(10, layoutDistance_, shownWidth, shownHeight);
  }
  ShowPicture();
  // For a metafile format only the variable-size note is shown. A metafile under a bitmap format
  // shows no size line at all.
  if (formatIndex_ >= 0 && IsMetafileFormat(formatIndex_)) {
    SetLabel2(kMetafileVariable);
    return;
  }
  if (PictureIsMetafile()) return;
  // The percentage is the shown width against the bitmap's own, for example 620 of 800 pixels
  // giving 78%.
  std::string line = std::to_string(bitmap_.width) + " x " + std::to_string(bitmap_.height) +
                     "  (" + std::to_string(std::lround(Image1->width() * 100.0 / bitmap_.width)) +
                     "%)";
  if (CalledFromEditor) {
    const EditorPictureRequest request = PictureRequest ? PictureRequest() : EditorPictureRequest{};
    // Called with report false, so a size that cannot be computed appears as "-" and no box is
    // shown.
    const bool sized = BerechneGroesse(PictureRatio(bitmap_.width, bitmap_.height), false);
    line += "; " + ShowMessage(Language(), kRequiredFor) +
            std::to_string(Settings ? Settings->MetafileDpi : 300) + " dpi, .RM" +
            std::to_string(request.PictureTextWidth) + ", .BW" +
            std::to_string(request.PicturePercent) + ": " +
            (sized ? std::to_string(RequiredWidth) + " x " + std::to_string(RequiredHeight)
                   : std::string("-"));
  }
  SetLabel2(kSize, line);
}

// The computed size is stored in RequiredWidth and RequiredHeight only on success. The dpi binds
// to the settings' own field, or to a local zero without settings. With report set, a failure is
// explained in this order: no ratio (a picture without width), then a percent of 0 or less, then a
// text width of 0 or less, and otherwise too large.
bool GraphicsFileDialog::BerechneGroesse(std::optional<double> ratio, bool report) {
  const EditorPictureRequest request = PictureRequest ? PictureRequest() : EditorPictureRequest{};
  std::int32_t scratchDpi = 0;
  std::int32_t& dpi = Settings ? Settings->MetafileDpi : scratchDpi;
  const std::optional<RequiredSize> size = tavrel::BerechneGroesse(
      ratio.value_or(0), dpi, request.PictureTextWidth, request.PicturePercent);
  if (size) {
    RequiredWidth = size->Width;
    RequiredHeight = size->Height;
    return true;
  }
  if (report) {
    if (!ratio)
      Say(kNoWidth);
    else if (request.PicturePercent <= 0)
      Say(kPercentZero);
    else if (request.PictureTextWidth <= 0)
      Say(kSizeEmpty);
    else
      Say(kSizeTooLarge);
  }
  return false;
}

// A name handed over by the editor is kept unchanged. Otherwise a new file name with the format's
// extension is made for the current document, and the field is cleared when no free name is left.
void GraphicsFileDialog::NameForFormat() {
  if (PictureNamed) return;
  if (formatIndex_ < 0) {
    Say(kSelectFormat);
    return;
  }
  const std::optional<std::string> name =
      MakeGraphicsFileName(LowerExtension(formatIndex_), Files.CurrentDocument);
  if (!name) {
    Say({kGraphicsNamesExhausted, kGraphicsNamesExhausted});
    Edit1->clear();
    return;
  }
  Edit1->setText(CaptionText(*name));
}

// A usable image on the clipboard wins over a metafile, even though the metafile bytes are always
// read first. A bitmap takes format 0, and a metafile takes 1 for EMF and 2 otherwise.
void GraphicsFileDialog::LadenVonClipboard() {
  SetButtonsEnabled(false);
  SetLabel2(kLoadingClipboard);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  std::optional<std::string> metafileBytes = data ? ClipboardMetafile(*data) : std::nullopt;
  platform::MetafileResult metafile;
  if (metafileBytes) metafile = platform::read_metafile(std::move(*metafileBytes));
  if (data && data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull()) {
    bitmap_ = BitmapFromImage(qvariant_cast<QImage>(data->imageData()));
    metafile_ = {};
    formatIndex_ = 0;
  } else if (metafileBytes && metafile.ok()) {
    metafile_ = std::move(metafile.metafile);
    bitmap_ = {};
    formatIndex_ = metafile_.format == platform::PictureFormat::emf ? 1 : 2;
  } else {
    // The picture shown so far stays, and so does its format; the wait is over.
    Say(kNoClipboardGraphic);
    SetButtonsEnabled(true);
    Label2->clear();
    SetImageDimensions();
    return;
  }
  SelectFormat(formatIndex_);
  SetImageDimensions();
  NameForFormat();
  SetButtonsEnabled(true);
  SetLabel2(kLoadedClipboard);
}

// LocateFile may find the file through the file services, and opening it directly is the fallback.
// An empty name is never located.
void GraphicsFileDialog::LadenVonDatei(const std::string& name) {
  SetButtonsEnabled(false);
  SetLabel2(kLoadingFile);
  std::string found = PictureFileName(name);
  const bool located = !name.empty() && (LocateFile(found, Files) || FileExistsByOpen(found));
  std::string error;
  platform::Bitmap bitmap;
  platform::Metafile metafile;
  platform::PictureFormat kind = platform::PictureFormat::unknown;
  if (located) {
    const platform::ReadResult read = platform::read_file(found);
    if (!read.ok()) {
      // "?" marks a read failure, so the message later reads "not found" rather than giving a
      // reader's reason.
      error = "?";
    } else {
      std::string bytes(read.bytes.begin(), read.bytes.end());
      kind = platform::sniff_picture_format(bytes);  // names the German reason of a failure
      DialogPicture picture = ReadDialogPicture(std::move(bytes), ExtensionOf(found));
      bitmap = std::move(picture.Bitmap);
      metafile = std::move(picture.Metafile);
      error = std::move(picture.Error);
    }
  }
  // On failure the earlier picture and format stay and are laid out again; the label's wait text
  // is cleared.
  SetButtonsEnabled(true);
  if (!located || !error.empty()) {
    Image1->setVisible(true);
    const std::string shown = ExtractFileNamePart(name);
    std::string text = ShowMessage(Language(), kFileNotFound) + shown;
    if (!located || error == "?")
      text += ShowMessage(Language(), kFileNotFoundEnd);
    else
      text +=
          ShowMessage(Language(), kFileUnreadable) +
          (Language() == kLanguageGerman
               ? ShowMessage(Language(), kind == platform::PictureFormat::unknown ? kNoPictureFormat
                                                                                  : kPictureDamaged)
               : error);
    if (Boxes) Boxes->ShowMessageBox(text, kBoxError);
    Label2->clear();
    SetImageDimensions();
    return;
  }
  bitmap_ = std::move(bitmap);
  metafile_ = std::move(metafile);
  // The format comes from the extension first. For example, an EMF picture in a file named "x.bmp"
  // is set to index 1, and a bitmap in "x.emf" or with an unknown extension is set to index 0.
  int index = GrafikdateiTypnr(ExtensionOf(PictureFileName(name)));
  // The contents decide where the name misleads: a metafile is never taken for a bitmap.
  if (PictureIsMetafile())
    index = metafile_.format == platform::PictureFormat::emf ? 1 : 2;
  else if (index < 0 || IsMetafileFormat(index))
    index = 0;
  formatIndex_ = index;
  SelectFormat(formatIndex_);
  SetImageDimensions();
  // A name from the editor is shown as given; a picture loaded otherwise gets a newly made name.
  if (PictureNamed)
    Edit1->setText(CaptionText(name));
  else
    NameForFormat();
  SetLabel2(kLoadedFile, ExtractFileNamePart(name));
}

// A ChooseFile hook replaces the system dialog. The chosen name is turned into display code-page
// bytes, and cancelling (an empty name) loads nothing.
void GraphicsFileDialog::Button5OnClick() {
  std::string name;
  if (ChooseFile) {
    name = ChooseFile();
  } else {
    QStringList filters;
    for (const char* f : kFileFilters) filters << f;
    const QString chosen = QFileDialog::getOpenFileName(
        this, CaptionText(ShowMessage(Language(), kSelectFile)), QString(), filters.join(";;"));
    name = CaptionBytes(chosen);
  }
  if (!name.empty()) LadenVonDatei(name);
}

// Needs a size (a failure is reported in a box), then draws the metafile at exactly RequiredWidth
// x RequiredHeight and replaces the picture with that bitmap, emptying the metafile.
bool GraphicsFileDialog::ConvertMetafileToBitmap() {
  if (!BerechneGroesse(PictureRatio(metafile_.width, metafile_.height), true)) return false;
  const platform::PictureResult drawn =
      platform::render_metafile(metafile_, RequiredWidth, RequiredHeight);
  if (!drawn.ok()) {
    if (Boxes) Boxes->ShowMessageBox(drawn.error, kBoxError);
    return false;
  }
  bitmap_ = drawn.bitmap;
  metafile_ = {};
  return true;
}

// Ignored while selecting_ is set, outside 0..4, or when the format is unchanged. Without a
// picture only the format and the name's extension change.
void GraphicsFileDialog::Radiogroup1OnClick(int index) {
  if (selecting_ || index < 0 || index > 4 || index == formatIndex_) return;
  if (!HasPicture()) {
    formatIndex_ = index;
    if (!Edit1->text().isEmpty())
      Edit1->setText(
          CaptionText(ChangeFileExtension(CaptionBytes(Edit1->text()), LowerExtension(index))));
    return;
  }
  const bool toMetafile = IsMetafileFormat(index);
  // Each refusal below puts the radio selection back on the current format.
  if (!PictureIsMetafile() && toMetafile) {
    Say(kBitmapToMetafile);
    SelectFormat(formatIndex_);
    return;
  }
  if (PictureIsMetafile() && !toMetafile) {
    // Outside the editor there is no requested size to draw the metafile at.
    if (!CalledFromEditor) {
      Say(kRunFromEditor);
      SelectFormat(formatIndex_);
      return;
    }
    if (!ConvertMetafileToBitmap()) {
      SelectFormat(formatIndex_);
      return;
    }
    formatIndex_ = index;
    SetImageDimensions();
    SetLabel2(kConverted);
  } else {
    formatIndex_ = index;
    SetImageDimensions();
  }
  // For example "pic1.emf" becomes "pic1.bmp" when index 0 is chosen; an empty name stays empty.
  if (!Edit1->text().isEmpty())
    Edit1->setText(
        CaptionText(ChangeFileExtension(CaptionBytes(Edit1->text()), LowerExtension(index))));
}

// Backslashes count as separators. The last part must be a real file name, not empty, "." or "..".
// A name with any separator must resolve to the document's folder, so "sub/../p.bmp" is accepted
// when "sub" lies in it. The result is always the file part joined to the document's folder, and a
// name without a folder simply goes there.
std::optional<std::string> GraphicsFileDialog::SaveTarget(const std::string& name) {
  const std::string documentFolder = ExtractDirectoryPart(Files.CurrentDocument);
  std::string normal = name;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  const std::string file = ExtractFileNamePart(normal);
  if (file.empty() || file == "." || file == "..") return std::nullopt;
  // A name with a folder must name the document's own folder, however it is spelt.
  const std::string directory = ExtractDirectoryPart(normal);
  // A name such as "/p.bmp" has an empty folder part, which is read as the root folder, not the
  // current one.
  if (normal.find('/') != std::string::npos &&
      AbsoluteFolder(directory.empty() ? "/" : directory) != AbsoluteFolder(documentFolder))
    return std::nullopt;
  return documentFolder.empty() ? file : JoinPath(documentFolder, file);
}

// Checks come in this order: a name, a picture, a format, then the target folder; the first one
// that fails ends the save with its message.
void GraphicsFileDialog::Button2OnClick() {
  const std::string name = CaptionBytes(Edit1->text());
  if (name.empty()) {
    Say(kEnterName);
    return;
  }
  if (!HasPicture()) {
    Say(kNoPicture);
    return;
  }
  if (formatIndex_ < 0) {
    Say(kSelectFormat);
    return;
  }
  const std::optional<std::string> target = SaveTarget(name);
  if (!target) {
    if (Boxes) Boxes->ShowMessageBox(ShowMessage(Language(), kOutsideFolder) + name, kBoxError);
    return;
  }
  const platform::PictureFormat format = kPlatformFormats[formatIndex_];
  platform::EncodeResult encoded;
  // A bitmap is never written as a metafile. A metafile under a bitmap format is converted first,
  // which needs a size computed from the editor's request.
  if (IsMetafileFormat(formatIndex_)) {
    if (!PictureIsMetafile()) {
      Say(kBitmapToMetafile);
      return;
    }
    encoded = platform::write_metafile(metafile_, format);
  } else {
    if (PictureIsMetafile() && !ConvertMetafileToBitmap()) return;
    encoded = platform::encode_picture(bitmap_, format);
  }
  std::string failure = encoded.error;
  if (encoded.ok()) {
    const platform::FileError written = platform::replace_file_atomic(*target, encoded.bytes);
    // A full disk gets its own message and skips the general save-failure box.
    if (const auto full = FullDiskText(Language(), written, *target)) {
      if (Boxes) Boxes->ShowMessageBox(*full, kBoxError);
      return;
    }
    if (written != platform::FileError::none) failure = platform::file_error_text(written);
  }
  if (!failure.empty()) {
    // Nothing goes to the editor: a ".BM" line would name a picture that is not there.
    if (Boxes)
      Boxes->ShowMessageBox(ShowMessage(Language(), kSaveFailed) + name + " (" + failure + ")",
                            kBoxError);
    return;
  }
  savedFileName_ = *target;
  // These values are copied so that the delayed call uses this save's selector, even if the dialog
  // is opened again with another before the timer fires.
  const std::uint8_t selector = WindowSelector;
  const bool toEditor = CalledFromEditor;
  // The insertion flag is 1 when the editor named the picture and 0 when it came from the
  // clipboard.
  if (toEditor && InsertIntoEditor)
    InsertIntoEditor(".BM " + ExtractFileNamePart(*target), PictureNamed ? 1 : 0, selector);
  close();
  // The timer's context is this dialog, so Qt drops the done command if the dialog is destroyed
  // before DialogDoneDelay milliseconds pass.
  if (toEditor && DialogDone)
    QTimer::singleShot(DialogDoneDelay, this, [this, selector] { DialogDone(selector); });
}

}  // namespace tavrel
