/*
 * Runs the preview window on the GUI thread while the page engine draws from the preview thread
 * into an off-screen image through LockedCanvas, which takes canvasMutex_ on every call.
 * PreviewArea blits that image when painted and, unless only showing what is drawn, turns the
 * exposed rectangle into a redraw request. Menu items, keys, mouse, wheel and the scroll bar
 * become MN_PREVIEW_* notifications sent through Post. canvasMutex_ also guards pending_ and
 * hint_, and the matrix size and scroll position are atomics read from both threads. A 250 ms
 * timer shows the engine's progress, drives auto paging and runs the delayed repaint after a
 * resize.
 */
#include "formatter/windows/preview_window.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionComplex>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formatter/windows/form_captions.h"

namespace tavrel {

namespace {

// One menu entry: its captions in both languages and, for the matrix items only, the columns and
// rows; the other items leave Matrix empty.
struct MenuRow {
  PreviewMenuItem Item;
  const char* English;
  const char* German;
  MatrixSize Matrix;
};

// The matrices and Help are reached with Alt and the digit or letter after "&"; the pages are
// turned with the keys of the page area.
const MenuRow kMenuRows[kPreviewMenuItems] = {
    {PreviewMenuItem::First, "|<", "|<", {}},
    {PreviewMenuItem::Previous, "<", "<", {}},
    {PreviewMenuItem::Next, ">", ">", {}},
    {PreviewMenuItem::Last, ">|", ">|", {}},
    {PreviewMenuItem::AutoPaging, ">>>", ">>>", {}},
    {PreviewMenuItem::M1x1, "&1x1", "&1x1", {1, 1}},
    {PreviewMenuItem::M2x1, "&2x1", "&2x1", {2, 1}},
    {PreviewMenuItem::M3x1, "&3x1", "&3x1", {3, 1}},
    {PreviewMenuItem::M4x2, "&4x2", "&4x2", {4, 2}},
    {PreviewMenuItem::M6x3, "&6x3", "&6x3", {6, 3}},
    {PreviewMenuItem::M10x5, "1&0x5", "1&0x5", {10, 5}},
    {PreviewMenuItem::Help, "&Help", "&Hilfe", {}},
};

// kMenuRows must stay in the enum's order, because the item's value indexes it directly; a value
// past the end falls back to the last row, Help, which has no matrix.
const MenuRow& RowOf(PreviewMenuItem item) {
  const auto i = static_cast<std::size_t>(item);
  return kMenuRows[i < std::size(kMenuRows) ? i : std::size(kMenuRows) - 1];
}

bool IsMatrixItem(PreviewMenuItem item) { return RowOf(item).Matrix.Columns > 0; }

// About 1.41; its inverse is used for a landscape page.
constexpr double kPageAspect = 11.7 / 8.3;  // height over width of a portrait page
constexpr int kEdgePixels = 30;             // "at top" / "at bottom" tolerance

}  // namespace

MatrixSize MatrixOfMenuItem(PreviewMenuItem item) { return RowOf(item).Matrix; }

// Example: a 600×400 area, a 4×2 matrix, first page 9, point (350, 250): cells of 150×200, column
// 2, row 1, so 9 + 2 + 4 = 15. The clamp puts the leftover pixels on the right and bottom edges
// into the last cell.
std::int32_t PageUnderPoint(int x, int y, int width, int height, int columns, int rows,
                            std::int32_t first) {
  columns = std::max(1, columns);
  rows = std::max(1, rows);
  // A window narrower than its columns (or lower than its rows) has cells of zero pixels;
  // one pixel keeps the division defined.
  const int cellW = std::max(1, width / columns);
  const int cellH = std::max(1, height / rows);
  const int column = std::clamp(x / cellW, 0, columns - 1);
  const int row = std::clamp(y / cellH, 0, rows - 1);
  return first + column + columns * row;
}

// The engine's canvas: every call holds the window's canvas lock, so the main thread never
// shows pixels half drawn by the preview thread, and a resize never swaps the surface under
// a drawing call.
class PreviewForm::LockedCanvas final : public platform::Canvas {
 public:
  // Holds references only: the mutex and image belong to PreviewForm and must outlive this canvas.
  // The mutex is not recursive, so code already holding canvasMutex_ must use image_ directly,
  // never this canvas.
  LockedCanvas(std::mutex& m, platform::ImageCanvas& c) : m_(m), c_(c) {}
  int dpi() const override { return c_.dpi(); }
  int width() const override {
    Guard g(m_);
    return c_.width();
  }
  int height() const override {
    Guard g(m_);
    return c_.height();
  }
  void set_font(const platform::CanvasFont& f) override {
    Guard g(m_);
    c_.set_font(f);
  }
  const platform::CanvasFont& font() const override { return c_.font(); }
  const platform::FontMetrics& font_metrics() override {
    Guard g(m_);
    return c_.font_metrics();
  }
  void text_out(int x, int y, std::string_view b) override {
    Guard g(m_);
    c_.text_out(x, y, b);
  }
  void set_pen(const platform::Pen& p) override {
    Guard g(m_);
    c_.set_pen(p);
  }
  const platform::Pen& pen() const override { return c_.pen(); }
  void set_brush(const platform::Brush& b) override {
    Guard g(m_);
    c_.set_brush(b);
  }
  const platform::Brush& brush() const override { return c_.brush(); }
  void move_to(int x, int y) override {
    Guard g(m_);
    c_.move_to(x, y);
  }
  void line_to(int x, int y) override {
    Guard g(m_);
    c_.line_to(x, y);
  }
  platform::Point pen_position() const override {
    Guard g(m_);
    return c_.pen_position();
  }
  void rectangle(const platform::Rect& r) override {
    Guard g(m_);
    c_.rectangle(r);
  }
  void round_rect(const platform::Rect& r, int w, int h) override {
    Guard g(m_);
    c_.round_rect(r, w, h);
  }
  void ellipse(const platform::Rect& r) override {
    Guard g(m_);
    c_.ellipse(r);
  }
  void fill_rect(const platform::Rect& r) override {
    Guard g(m_);
    c_.fill_rect(r);
  }
  void stretch_draw(const platform::Rect& r, const platform::Bitmap& p) override {
    Guard g(m_);
    c_.stretch_draw(r, p);
  }
  void set_clip(const platform::Rect& r) override {
    Guard g(m_);
    c_.set_clip(r);
  }
  void reset_clip() override {
    Guard g(m_);
    c_.reset_clip();
  }
  platform::Rect clip_rect() const override {
    Guard g(m_);
    return c_.clip_rect();
  }

 private:
  using Guard = std::lock_guard<std::mutex>;
  std::mutex& m_;
  platform::ImageCanvas& c_;
};

namespace {

// The bar's thumb drawn darker than its trough. The widget style draws a thumb lighter than the
// trough, so a user took the grey trough for the thumb, and the bar seemed to run backwards.
class DarkThumbStyle final : public QProxyStyle {
 public:
  // Draws the style's own bar first, then paints over the thumb inset two pixels across and one
  // along, darker while it is hovered or pressed. A disabled bar or an empty thumb keeps the
  // default look.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar || !(option->state & State_Enabled)) return;
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    if (thumb.isEmpty()) return;
    const bool held = (option->activeSubControls & SC_ScrollBarSlider) &&
                      (option->state & (State_MouseOver | State_Sunken));
    const bool vertical = !(option->state & State_Horizontal);
    painter->fillRect(vertical ? thumb.adjusted(2, 1, -2, -1) : thumb.adjusted(1, 2, -1, -2),
                      held ? QColor(0x8c, 0x8c, 0x8c) : QColor(0xb4, 0xb4, 0xb4));
  }
};

// The pages from the top left corner, the scroll bar along the right edge.
class PreviewClient final : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget* Area = nullptr;
  QScrollBar* Bar = nullptr;

 protected:
  // The bar takes its hinted width, and the area gets the rest but at least one pixel, so the
  // canvas never gets a zero width.
  void resizeEvent(QResizeEvent*) override {
    const int bar = Bar->sizeHint().width();
    Bar->setGeometry(width() - bar, 0, bar, height());
    Area->setGeometry(0, 0, std::max(1, width() - bar), height());
  }
};

}  // namespace

// Mouse tracking sends moves with no button down, which the page hints need; paintEvent fills
// every pixel itself, so Qt need not erase first.
PreviewArea::PreviewArea(PreviewForm* form) : QWidget(form), form_(form) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// showOnly_ tells the next paint to blit the image without asking the engine for a redraw.
void PreviewArea::ShowDrawn() {
  showOnly_ = true;
  update();
}

void PreviewArea::RepaintAll() {
  showOnly_ = false;
  update();
}

// Several update calls before one paint merge into a single paintEvent, and the flag as last set
// decides whether it asks for a redraw.
void PreviewArea::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(form_->canvasMutex_);
    const platform::ImageCanvas::Pixels px = form_->image_.pixels();
    // The QImage wraps the canvas pixels without copying, so it is drawn while the lock is still
    // held.
    const QImage view(px.data, px.width, px.height, px.stride, QImage::Format_RGB32);
    // The white fill covers any part of the widget the image does not yet reach.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, view);
  }
  if (showOnly_) {
    showOnly_ = false;
    return;
  }
  const QRect r = event->rect();
  // QRect's right and bottom are inclusive; platform::Rect takes them one past, as ClientRect
  // does.
  form_->GeneralPaint({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void PreviewArea::resizeEvent(QResizeEvent*) { form_->AreaResized(width(), height()); }

void PreviewArea::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  form_->AreaMouseDown(e->button(), p.x(), p.y());
}

void PreviewArea::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  form_->AreaMouseMove(p.x(), p.y());
}

void PreviewArea::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  form_->AreaMouseUp(e->button(), p.x(), p.y());
}

void PreviewArea::wheelEvent(QWheelEvent* e) { form_->AreaWheel(e->angleDelta().y()); }

void PreviewArea::leaveEvent(QEvent*) { form_->AreaLeft(); }

// The image starts at 96 dpi and 1×1 pixel; its real size comes with the area's first resize.
PreviewForm::PreviewForm(MainNotifier& notifier, PreviewControl& control, PreviewFlags& flags,
                         TSettingsRecord* settings, std::uint8_t language, QWidget* parent)
    : QMainWindow(parent),
      notifier_(notifier),
      control_(control),
      flags_(flags),
      settings_(settings),
      language_(language),
      image_(96, 1, 1) {
  setObjectName("Form3");
  setWindowTitle("Preview");
  locked_ = std::make_unique<LockedCanvas>(canvasMutex_, image_);
  // Lets calls from the preview thread (SetMenuState, Repaint) run on the GUI thread; the
  // destructor closes it.
  gui_ = std::make_unique<platform::gui::CallQueue>(this);
  auto* client = new PreviewClient(this);
  client->setObjectName("Form3Client");
  Area = new PreviewArea(this);
  Area->setParent(client);
  VertScrollBar = new QScrollBar(Qt::Vertical, client);
  VertScrollBar->setObjectName("VertScrollBar");
  auto* thumbStyle = new DarkThumbStyle;
  // setStyle does not take ownership, so parenting the style to the bar deletes it with the bar.
  thumbStyle->setParent(VertScrollBar);
  VertScrollBar->setStyle(thumbStyle);
  // Stays disabled until SyncScrollBar finds a scroll range.
  VertScrollBar->setEnabled(false);
  client->Area = Area;
  client->Bar = VertScrollBar;
  setCentralWidget(client);
  // Dragging the bar moves the view as the keys and the wheel do.
  connect(VertScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
    // Keys and the wheel set scroll_ before syncing the bar with its signals blocked, so this only
    // acts on a real drag.
    if (value == scroll_.load()) return;
    SetScroll(value);
    Post(MN_PREVIEW_REDRAW, 0);
  });
  Timer1 = new QTimer(this);
  // At 250 ms a tick: the timer notification goes out every 2 s, an auto page every 2.5 s, and the
  // delayed repaint runs after half a second.
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1OnTimer(); });
  // Also selects the 1x1 matrix.
  BuildPreviewMenu();
  resize(600, 800);
}

PreviewForm::~PreviewForm() { gui_->close(); }

platform::Canvas& PreviewForm::Canvas() { return *locked_; }

// Taken under the lock, because a resize on the GUI thread replaces the surface while the engine
// asks for its size.
platform::Rect PreviewForm::ClientRect() const {
  std::lock_guard<std::mutex> lock(canvasMutex_);
  return {0, 0, image_.width(), image_.height()};
}

platform::Rect PreviewForm::RepaintRect() const {
  std::lock_guard<std::mutex> lock(canvasMutex_);
  const platform::Rect all{0, 0, image_.width(), image_.height()};
  // During a repaint with a pending area, only that area is repainted; otherwise the whole canvas
  // is.
  return flags_.Busy.load() && !pending_.empty() ? pending_ : all;
}

void PreviewForm::SetMenuState(const PreviewMenuState& state) {
  // The state is copied into the call, which may be queued from the preview thread; on the GUI
  // thread it also clears the hint, retitles the window, syncs the bar and shows the drawn pages.
  gui_->post([this, state] {
    MenuAction(PreviewMenuItem::First)->setEnabled(state.First);
    MenuAction(PreviewMenuItem::Previous)->setEnabled(state.Previous);
    MenuAction(PreviewMenuItem::Next)->setEnabled(state.Next);
    MenuAction(PreviewMenuItem::Last)->setEnabled(state.Last);
    MenuAction(PreviewMenuItem::AutoPaging)->setEnabled(state.AutoPaging);
    // A new screen: the hint named a page of the last one.
    SetHint("");
    setWindowTitle(CaptionWithHint());
    SyncScrollBar();
    Area->ShowDrawn();
  });
}

void PreviewForm::Repaint() {
  gui_->post([this] { Area->ShowDrawn(); });
}

// The caller holds canvasMutex_. The brush is restored so the engine's brush is left unchanged.
void PreviewForm::ClearArea(const platform::Rect& r) {
  const platform::Brush saved = image_.brush();
  image_.set_brush(platform::Brush{{255, 255, 255}, platform::BrushStyle::solid});
  image_.fill_rect(r);
  image_.set_brush(saved);
}

void PreviewForm::ClearPreviewArea() {
  std::lock_guard<std::mutex> lock(canvasMutex_);
  const platform::Rect all{0, 0, image_.width(), image_.height()};
  // The same choice of area as RepaintRect.
  ClearArea(flags_.Busy.load() && !pending_.empty() ? pending_ : all);
}

void PreviewForm::ClearWholeArea() {
  {
    std::lock_guard<std::mutex> lock(canvasMutex_);
    ClearArea({0, 0, image_.width(), image_.height()});
  }
  Area->ShowDrawn();
}

// Lines fall at multiples of width / columns, matching PageUnderPoint's cells; for example 600
// pixels and 4 columns give x = 150, 300 and 450. Two-sided, every second column line is black and
// the others silver, so the columns show in pairs; one-sided, all lines are grey.
void PreviewForm::DrawPageMatrixGrid() {
  const int columns = std::max(1, NewMatrixColumns.load());
  const int rows = std::max(1, NewMatrixRows.load());
  const bool twoSided = TwoSided.load();
  std::lock_guard<std::mutex> lock(canvasMutex_);
  const int width = image_.width(), height = image_.height();
  const platform::Pen saved = image_.pen();
  const platform::Rgb black{0, 0, 0}, silver{192, 192, 192}, grey{128, 128, 128};
  for (int k = 1; k < columns; ++k) {
    const int x = k * (width / columns);
    image_.set_pen({twoSided ? (k % 2 == 0 ? black : silver) : grey, 2, platform::PenStyle::solid});
    image_.move_to(x, 0);
    image_.line_to(x, height);
  }
  for (int k = 1; k < rows; ++k) {
    const int y = k * (height / rows);
    image_.set_pen({twoSided ? black : grey, 2, platform::PenStyle::solid});
    image_.move_to(0, y);
    image_.line_to(width, y);
  }
  image_.set_pen(saved);
}

// Grabs the widget as rendered, white fill included, rather than the raw canvas.
QImage PreviewForm::ShownImage() const { return Area->grab().toImage(); }

std::string PreviewForm::HintText() const {
  std::lock_guard<std::mutex> lock(canvasMutex_);
  return hint_;
}

// hint_ is read by CaptionWithHint from the caption posts, so it shares the canvas lock.
void PreviewForm::SetHint(const std::string& hint) {
  std::lock_guard<std::mutex> lock(canvasMutex_);
  hint_ = hint;
}

QString PreviewForm::CaptionWithHint() const {
  const std::string hint = HintText();
  const std::string page = control_.GetCaption();
  // Example: hint "Page 7" gives "Page 7  |  " followed by the engine's caption.
  return QString::fromStdString(hint.empty() ? page : hint + "  |  " + page);
}

void PreviewForm::AreaLeft() {
  // A leave while the pointer is still over the pages (a popup, a resize) keeps the hint.
  if (HintText().empty() || Area->rect().contains(Area->mapFromGlobal(QCursor::pos()))) return;
  // The caption post drops the hint from the title.
  SetHint("");
  Post(MN_PREVIEW_CAPTION, 0);
}

void PreviewForm::BuildPreviewMenu() {
  menuBar()->clear();
  for (const MenuRow& row : kMenuRows) {
    // The captions follow language_, which is fixed at construction; 1 selects German.
    QAction* a = menuBar()->addAction(language_ == 1 ? row.German : row.English);
    const PreviewMenuItem item = row.Item;
    connect(a, &QAction::triggered, this, [this, item] { MenuEvent(item); });
    // menu_ is indexed by the item's value, the same order RowOf relies on.
    menu_[static_cast<std::size_t>(row.Item)] = a;
  }
  // A rebuilt menu always starts at 1x1, with that item disabled.
  SeitenMatrixEvent(PreviewMenuItem::M1x1);
}

void PreviewForm::MenuEvent(PreviewMenuItem item) {
  // Choosing AutoPaging again stops it, and every other item stops it too. Example: at ticks_ 37
  // the phase is 8, so pages turn at ticks 38, 48, 58 and so on, the first within one tick.
  if (item == PreviewMenuItem::AutoPaging && !autoPaging_) {
    autoPaging_ = true;
    autoPhase_ = (ticks_ + 1) % 10;
  } else {
    autoPaging_ = false;
  }
  const int perScreen = NewMatrixColumns.load() * NewMatrixRows.load();
  switch (item) {
    case PreviewMenuItem::First:
      // Clearing Busy makes the next repaint and clear take the whole canvas rather than a pending
      // area.
      flags_.Busy = 0;
      Post(MN_PREVIEW_GOTO_PAGE, 1);
      break;
    case PreviewMenuItem::Previous:
      flags_.Busy = 0;
      Post(MN_PREVIEW_REDRAW, 1);
      break;
    case PreviewMenuItem::Next:
      flags_.Busy = 0;
      Post(MN_PREVIEW_NEXT, 0);
      break;
    case PreviewMenuItem::Last:
      if (const std::int32_t count = control_.PageCount.load(); count > 0) {
        flags_.Busy = 0;
        // Fewer pages than the matrix holds: the last screen starts at page 1.
        Post(MN_PREVIEW_GOTO_PAGE, std::max(1, count - perScreen + 1));
      } else if (Beep) {
        Beep();
      }
      break;
    case PreviewMenuItem::AutoPaging:
      break;
    case PreviewMenuItem::Help:
      if (ShowHelp) ShowHelp(21);
      break;
    default:
      if (IsMatrixItem(item)) {
        SeitenMatrixEvent(item);
        flags_.Busy = 0;
        QThread::msleep(40);
        Post(MN_PREVIEW_MATRIX, 0);
      }
  }
}

void PreviewForm::SeitenMatrixEvent(PreviewMenuItem item) {
  const MatrixSize m = MatrixOfMenuItem(item);
  // An item without a matrix changes nothing.
  if (m.Columns == 0) return;
  NewMatrixColumns = m.Columns;
  NewMatrixRows = m.Rows;
  for (const MenuRow& row : kMenuRows)
    if (IsMatrixItem(row.Item)) MenuAction(row.Item)->setEnabled(row.Item != item);
}

void PreviewForm::Timer1OnTimer() {
  ++ticks_;
  // ticks_ is incremented before these checks, which is what the auto-paging phase set in
  // MenuEvent counts on.
  if (ticks_ % 8 == 0) Post(MN_PREVIEW_TIMER, 0);
  if (autoPaging_ && ticks_ % 10 == autoPhase_) Post(MN_PREVIEW_NEXT, 0);
  if (delayedRepaint_ && ++delayedTicks_ >= 2) {
    delayedRepaint_ = false;
    Area->RepaintAll();
    // RepaintAll also blits, so the plain ShowDrawn is skipped on this tick.
    return;
  }
  Area->ShowDrawn();  // what the engine drew since the last tick
}

void PreviewForm::AreaResized(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(canvasMutex_);
    // The canvas is cleared to the new size, at least 1×1, under the lock so no drawing call sees
    // the switch.
    image_.clear(std::max(1, width), std::max(1, height));
  }
  SyncScrollBar();
  // While EngineAdjusting is set, only the canvas and the bar follow the size; no rescan is asked
  // for.
  if (EngineAdjusting.load()) return;
  flags_.Rescan = 1;
  Post(MN_PREVIEW_RESIZED, 0);
  // Resizes before the timer's second tick, like the first layout, schedule no delayed repaint.
  // Later ones restart the two-tick count, so a resize dragged out over several events gets one
  // full repaint after it settles.
  if (ticks_ >= 2) {
    delayedRepaint_ = true;
    delayedTicks_ = 0;
  }
}

void PreviewForm::GeneralPaint(const platform::Rect& r) {
  clickConsumed_ = false;
  // Once the preview's stop has been taken, exposed areas are no longer redrawn.
  if (flags_.Stopped.load()) return;
  flags_.Busy = 1;
  {
    std::lock_guard<std::mutex> lock(canvasMutex_);
    // While the engine restarts, areas add up: (0,0,100,50) and (80,40,200,90) give (0,0,200,90).
    if (flags_.Restart.load() && !pending_.empty())
      pending_ = {std::min(pending_.left, r.left), std::min(pending_.top, r.top),
                  std::max(pending_.right, r.right), std::max(pending_.bottom, r.bottom)};
    else
      pending_ = r;
  }
  // While a delayed repaint is pending no redraw is posted; Timer1OnTimer clears the flag before
  // RepaintAll, so that paint posts one.
  if (!delayedRepaint_) Post(MN_PREVIEW_REDRAW, 0);
}

std::int32_t PreviewForm::MauszeigerSeite(int x, int y) const {
  // ScreenFirstPage is 0 after a close, hence the floor of 1.
  const std::int32_t first = std::max<std::int32_t>(1, control_.ScreenFirstPage.load());
  const int columns = NewMatrixColumns.load(), rows = NewMatrixRows.load();
  if (columns * rows <= 1) return first;
  return PageUnderPoint(x, y, Area->width(), Area->height(), columns, rows, first);
}

std::int32_t PreviewForm::PageFromScrollPosition(int x) const {
  // Each 5 pixels of horizontal drag moves one page. Example: pressed at x 100, now at 162, first
  // page 3: 62 / 5 = 12, so page 15. With a count of 20 in a 2x1 matrix, pages are capped at 19 so
  // the last screen stays full, and a drag to the left never goes below 1.
  std::int32_t page = (x - downX_) / 5 + std::max<std::int32_t>(1, control_.ScreenFirstPage.load());
  if (const std::int32_t count = control_.PageCount.load(); count > 0)
    page = std::min(page, count - NewMatrixColumns.load() * NewMatrixRows.load() + 1);
  return std::max(page, 1);
}

void PreviewForm::AreaMouseDown(Qt::MouseButton button, int x, int y) {
  // During auto paging the press is ignored; the release then stops the paging.
  if (autoPaging_) return;
  dragging_ = false;
  if (button != Qt::LeftButton) return;
  downX_ = x;
  downY_ = y;
  buttonDown_ = true;
}

void PreviewForm::AreaMouseMove(int x, int y) {
  // Any move with the button down counts as a drag; only a mostly horizontal one gives the "go to
  // page" hint.
  if (buttonDown_) dragging_ = true;
  std::string hint;
  if (dragging_ && std::abs(x - downX_) > std::abs(y - downY_)) {
    hint = (language_ == 1 ? "gehe zu Seite " : "go to page ") +
           std::to_string(PageFromScrollPosition(x));
  } else if (NewMatrixColumns.load() * NewMatrixRows.load() > 1) {
    // A cell behind the last page names none.
    const std::int32_t page = MauszeigerSeite(x, y);
    const std::int32_t count = control_.PageCount.load();
    // While the page count is not known (0), any page from 1 on is taken.
    hoveredPage_ = page >= 1 && (count <= 0 || page <= count) ? page : 0;
    if (hoveredPage_ > 0) hint = (language_ == 1 ? "Seite " : "Page ") + std::to_string(page);
  }
  SetHint(hint);
  Post(MN_PREVIEW_CAPTION, 0);
}

void PreviewForm::AreaMouseUp(Qt::MouseButton button, int x, int y) {
  // A release during auto paging only stops it.
  if (autoPaging_) {
    autoPaging_ = false;
    return;
  }
  // Tells the engine that a click came while it counted pages.
  if (flags_.ScanState.load()) flags_.ClickSeen = 1;
  if (button == Qt::RightButton) {
    flags_.Busy = 0;
    Post(MN_PREVIEW_REDRAW, 1);
  } else if (!flags_.Restart.load()) {
    if (dragging_ && std::abs(x - downX_) > std::abs(y - downY_)) {
      flags_.Busy = 0;
      Post(MN_PREVIEW_GOTO_PAGE, PageFromScrollPosition(x));
      dragging_ = false;
    } else if (!clickConsumed_ && y > 0) {
      flags_.Busy = 0;
      // Only a matrix of at least two rows jumps to the clicked page in 1x1; in 2x1 or 3x1 a click
      // turns to the next screen.
      if (hoveredPage_ > 0 && NewMatrixRows.load() >= 2) {
        SeitenMatrixEvent(PreviewMenuItem::M1x1);
        Post(MN_PREVIEW_MATRIX_GOTO, hoveredPage_);
      } else {
        Post(MN_PREVIEW_NEXT, 0);
      }
    }
  }
  buttonDown_ = false;
  clickConsumed_ = false;
}

void PreviewForm::AreaWheel(int delta) {
  // Each wheel event scrolls a tenth of the area height, whatever the size of the delta; a
  // negative delta scrolls down.
  if (delta < 0) Scrolle(0.1);
  if (delta > 0) Scrolle(-0.1);
}

// Example, portrait at width 600: 600 × 1.4096 × (1 + 1/11.7) ≈ 918 pixels; landscape gives about
// 462.
int PreviewForm::PageHeightPixels() const {
  const double aspect = landscape_.load() ? 1 / kPageAspect : kPageAspect;
  // The page stands an inch below the top of the window.
  return static_cast<int>(Area->width() * aspect * (1 + 1 / 11.7));
}

int PreviewForm::ScrollRange() const {
  // A matrix of more than one page fits the window and never scrolls.
  if (NewMatrixColumns.load() * NewMatrixRows.load() > 1) return 0;
  // Example: a 918-pixel page in an 800-pixel area scrolls 118 pixels.
  return std::max(0, PageHeightPixels() - Area->height());
}

bool PreviewForm::FirstScreen() const { return control_.ScreenFirstPage.load() <= 1; }

bool PreviewForm::LastScreen() const {
  const std::int32_t count = control_.PageCount.load();
  // False while the page count is not known.
  return count > 0 &&
         control_.ScreenFirstPage.load() + NewMatrixColumns.load() * NewMatrixRows.load() - 1 >=
             count;
}

void PreviewForm::SetScroll(int position) {
  // Keeps the position inside the range; the bar is then set to match.
  scroll_ = std::clamp(position, 0, ScrollRange());
  SyncScrollBar();
}

void PreviewForm::SyncScrollBar() {
  // The blocker keeps setValue from firing the valueChanged handler.
  const QSignalBlocker quiet(VertScrollBar);
  const int range = ScrollRange();
  VertScrollBar->setRange(0, range);
  VertScrollBar->setPageStep(std::max(1, Area->height()));
  VertScrollBar->setSingleStep(std::max(1, Area->height() / 10));
  VertScrollBar->setEnabled(range > 0);
  if (scroll_.load() > range) scroll_ = range;
  VertScrollBar->setValue(scroll_.load());
}

void PreviewForm::Scrolle(double factor) {
  if (NewMatrixColumns.load() * NewMatrixRows.load() > 1) return;
  // Example: factor 0.8 in an 800-pixel area moves 640 pixels. The redraw is posted even when the
  // clamp left the position unchanged.
  SetScroll(scroll_.load() + static_cast<int>(std::lround(Area->height() * factor)));
  Post(MN_PREVIEW_REDRAW, 0);
}

void PreviewForm::PageDown() {
  if (ScrollBarVisible()) {
    // Scrolls by 80 percent until within 30 pixels of the bottom; after that the next screen is
    // asked for, starting at the top unless this is the last screen.
    if (scroll_.load() < ScrollRange() - kEdgePixels) {
      Scrolle(0.8);
      return;
    }
    if (!LastScreen()) SetScroll(0);
  }
  Post(MN_PREVIEW_NEXT, 0);
}

void PreviewForm::PageUp() {
  if (!ScrollBarVisible()) return;
  if (scroll_.load() > kEdgePixels) {
    Scrolle(-0.8);
  } else if (!FirstScreen()) {
    SetScroll(ScrollRange());
    Post(MN_PREVIEW_REDRAW, 1);
  }
}

// code is a character code as keyPressEvent makes it: Ctrl+A to Ctrl+Z give 1 to 26, Ctrl+Space
// and Ctrl+@ give 0, any other key its first character. Every key, even an unhandled one, stops
// auto paging and clears Busy.
void PreviewForm::Form3OnKeyPress(int code) {
  flags_.Busy = 0;
  autoPaging_ = false;
  switch (code) {
    case 1:
      Post(MN_PREVIEW_GOTO_PAGE, 1);
      break;
    case 0:
      if (const std::int32_t count = control_.PageCount.load(); count > 0)
        Post(MN_PREVIEW_GOTO_PAGE,
             std::max(1, count - NewMatrixColumns.load() * NewMatrixRows.load() + 1));
      else if (Beep)
        Beep();
      break;
    case 23:
      Scrolle(-0.2);
      break;
    case 26:
      Scrolle(0.2);
      break;
    case 32:
    case 34:
      PageDown();
      break;
    case 33:
      PageUp();
      break;
    default:
      break;
  }
}

void PreviewForm::keyPressEvent(QKeyEvent* event) {
  // The virtual keys Page Up and Page Down (the short cuts), then the characters.
  if (event->key() == Qt::Key_PageUp) return PageUp();
  if (event->key() == Qt::Key_PageDown) return PageDown();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (ctrl && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
    return Form3OnKeyPress(event->key() - Qt::Key_A + 1);
  if (ctrl && (event->key() == Qt::Key_Space || event->key() == Qt::Key_At))
    return Form3OnKeyPress(0);
  const QString text = event->text();
  if (!text.isEmpty()) return Form3OnKeyPress(text.at(0).unicode());
  // Only keys with no text, such as the arrows, reach the base class.
  QMainWindow::keyPressEvent(event);
}

void PreviewForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // initialise_ is set again by closeEvent, so this setup runs on the first show after
  // construction or after each close.
  if (!initialise_) return;
  initialise_ = false;
  buttonDown_ = dragging_ = clickConsumed_ = delayedRepaint_ = false;
  hoveredPage_ = 0;
  // Restored only under the same rule closeEvent saves by: position above 0, size at least 1.
  if (settings_ && settings_->PreviewLeft > 0 && settings_->PreviewTop > 0 &&
      settings_->PreviewWidth >= 1 && settings_->PreviewHeight >= 1)
    setGeometry(settings_->PreviewLeft, settings_->PreviewTop, settings_->PreviewWidth,
                settings_->PreviewHeight);
  // A preview closed past an edge of the screen, or on a larger one, reopens whole on this one.
  KeepFormOnScreen(this);
  autoPaging_ = false;
  Timer1->start();
  RequestFormTranslation(&notifier_, this);
  // Rebuilding also puts the matrix back to 1x1.
  BuildPreviewMenu();
  flags_.Busy = 0;
  ClearPreviewArea();
}

void PreviewForm::closeEvent(QCloseEvent* event) {
  Timer1->stop();
  const QRect g = geometry();
  // A window with its left or top edge at 0 or above the screen keeps the last saved geometry.
  if (settings_ && g.left() >= 1 && g.top() >= 1 && g.width() >= 1 && g.height() >= 1) {
    settings_->PreviewLeft = g.left();
    settings_->PreviewTop = g.top();
    settings_->PreviewWidth = g.width();
    settings_->PreviewHeight = g.height();
  }
  control_.ScreenFirstPage = 0;
  Post(MN_PREVIEW_CLOSED, 0);
  initialise_ = true;
  notifier_.Send(MN_PREVIEW_STOP, 1);
  // Waits up to 20 × 101 ms for the main window to take the stop, serving messages meanwhile so
  // the main window's handling can run.
  platform::gui::wait_serving_messages([this] { return flags_.Stopped.load() != 0; },
                                       std::chrono::milliseconds(20 * 101));
  QMainWindow::closeEvent(event);
}

}  // namespace tavrel
