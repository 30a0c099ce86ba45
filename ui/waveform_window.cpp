// SPDX-License-Identifier: MIT
#include "ui/waveform_window.h"

#include <algorithm>
#include <string>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "kits/kit_directory.h"
#include "ui/mainform.h"
#include "ui/pop_menu.h"
#include "ui/waveform_text.h"

namespace boomforge {

namespace fs = std::filesystem;

namespace {

// Runs a tool window that shows the latest sound beside the one before it, as figures and as three
// plots. A WAV enters through Follow, which reads it at once and leaves the analysis to a zero
// timer; ShowPending then moves the sounds along and UpdateView copies the result into labels and
// plots. The toggle action and the window's visibility are kept equal in both directions, with the
// action's signals blocked while the window reports back. Geometry is remembered on hiding and
// used on the next toggle, and before that the window is placed beside its parent.
constexpr int kGap = 8;  // between the main window and this one
constexpr int kWindowMargin = 10;
constexpr int kReadoutMargin = 10;
constexpr int kReadoutSpacing = 14;
constexpr QSize kMinimumSize(420, 420);
constexpr QSize kPreferredSize(660, 600);

// One column of the read-out. The name needs its three-letter prefix, because BuildReadout skips
// exactly three characters to form the second label's name: "txtPeak" gives "prevPeak".
struct Figure {
  const char* caption;
  const char* name;  // objectName of the value; "prev" + name[3..] for the one before
  const char* tip;
};

// The order must match the list returned by Figures, since captions and values are paired by index
// alone. UpdateView also relies on "Clipped" being entry 4.
constexpr std::array<Figure, WaveformWindow::kFigures> kFigureTable{{
    {"Length", "txtLength", "Length of the sound"},
    {"Samples", "txtSamples", "Number of samples"},
    {"Peak", "txtPeak", "Highest sample, in dB below full scale"},
    {"RMS", "txtRms", "Root-mean-square level, in dB below full scale"},
    {"Clipped", "txtClipped", "Samples at the clip ceiling (32700) or beyond"},
    {"DC offset", "txtDc", "Mean sample, in percent of full scale"},
    {"Strongest peak", "txtPeakFrequency", "Frequency of the strongest peak of the spectrum"},
}};

std::array<std::string, WaveformWindow::kFigures> Figures(const SoundStats& stats) {
  const ReadoutTexts r = Readout(stats);
  return {r.length, r.samples, r.peak, r.rms, r.clipped, r.dc, r.peakFrequency};
}

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The working file by its role; a kit entry's WAV by kit and file name.
QString SoundName(const fs::path& wav, const Program& program) {
  // This compares the paths as written and does not look at the disk, so another spelling of the
  // same file is named like a kit entry.
  if (!program.TempWavPath.empty() && wav == fs::path(program.TempWavPath))
    return QObject::tr("Working sound");
  const std::string kit = wav.parent_path().filename().string();
  return Utf8((kit.empty() ? std::string() : KitDisplayName(kit) + " ") + wav.filename().string());
}

// The rules select on the dynamic properties "role" and "clipped". Qt does not reapply them when a
// property changes later, so UpdateView repolishes the label after setting "clipped".
const char* const kStyle = R"(
boomforge--WaveformWindow, QWidget#readout { background: #1a1c20; }
QLabel { color: #d4d8de; }
QLabel[role="caption"] { color: #8b939e; }
QLabel[role="before"] { color: #6c737d; }
QLabel[role="value"] { font-weight: bold; }
QLabel[role="value"][clipped="true"] { color: #ff453a; }
QLabel#txtSource { font-weight: bold; }
QWidget#readout { border: 1px solid #33373f; border-radius: 3px; }
QSplitter::handle { background: #1a1c20; }
QToolTip { color: #1a1c20; background: #f0f0f0; border: 1px solid #888; }
)";

}  // namespace

WaveformWindow::WaveformWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Waveform");
  setWindowTitle("Waveform");
  setAttribute(Qt::WA_ShowWithoutActivating);  // the keyboard stays with the main window
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(kStyle);
  setMinimumSize(kMinimumSize);
  resize(kPreferredSize);

  toggle_ = new QAction("Waveform", this);
  toggle_->setObjectName("mnuWaveform");
  toggle_->setCheckable(true);
  toggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  toggle_->setShortcutContext(Qt::WindowShortcut);
  addAction(toggle_);  // Ctrl+W here closes the window again
  connect(toggle_, &QAction::toggled, this, [this](bool on) {
    // Nothing is left to do when the window is already in the state asked for.
    if (on == isVisible()) return;
    if (!on) return hide();
    if (remembered_)
      setGeometry(*remembered_);
    else
      PlaceBesideParent();
    show();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kWindowMargin, 8, kWindowMargin, 10);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout;
  source_ = new QLabel(this);
  source_->setObjectName("txtSource");
  // Names and error texts come from files, so they are shown literally and never read as markup.
  source_->setTextFormat(Qt::PlainText);
  source_->setMinimumWidth(80);
  legend_ = new QLabel(this);
  legend_->setObjectName("legend");
  legend_->setTextFormat(Qt::RichText);
  legend_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->addWidget(source_, 1);
  header->addWidget(legend_, 0);
  layout->addLayout(header);

  auto* readout = new QWidget(this);
  readout->setObjectName("readout");
  readout->setAttribute(Qt::WA_StyledBackground);
  // Its figures move to a second row in a narrow window, so it sets no minimum width.
  readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* rows = new QVBoxLayout(readout);
  rows->setContentsMargins(kReadoutMargin, 6, kReadoutMargin, 6);
  rows->setSpacing(6);
  for (QHBoxLayout*& row : rows_) {
    row = new QHBoxLayout;
    row->setSpacing(kReadoutSpacing);
    row->addStretch(1);
    rows->addLayout(row);
  }
  // The rows and their stretches must exist by now, because BuildReadout ends by placing the cells
  // into them.
  BuildReadout();
  layout->addWidget(readout);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("plots");
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(6);
  waveform_ = new WaveformPlot(splitter);
  spectrum_ = new SpectrumPlot(splitter);
  spectrogram_ = new SpectrogramPlot(splitter);
  // The indexes follow the order in which the plots were created above; spare height is shared
  // 4:3:3.
  splitter->setStretchFactor(0, 4);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 3);
  layout->addWidget(splitter, 1);

  UpdateView();
}

// The separator belongs to the main window's menu, not to this window, so it has to be removed by
// hand. If the menu went first, the QPointer is null and the delete does nothing.
WaveformWindow::~WaveformWindow() { delete separator_; }

void WaveformWindow::BuildReadout() {
  for (int i = 0; i < kFigures; ++i) {
    const Figure& f = kFigureTable[static_cast<size_t>(i)];
    auto* cell = new QWidget(this);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    auto* caption = new QLabel(tr(f.caption), cell);
    caption->setProperty("role", "caption");
    auto* value = new QLabel(cell);
    value->setObjectName(f.name);
    value->setProperty("role", "value");
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* before = new QLabel(cell);
    before->setObjectName(QString("prev") + (f.name + 3));
    before->setProperty("role", "before");
    for (QLabel* label : {caption, value, before}) {
      label->setToolTip(tr(f.tip));
      label->setTextFormat(Qt::PlainText);
      stack->addWidget(label);
    }
    cells_[static_cast<size_t>(i)] = cell;
    values_[static_cast<size_t>(i)] = value;
    before_[static_cast<size_t>(i)] = before;
  }
  ArrangeReadout(width());
}

void WaveformWindow::ArrangeReadout(int windowWidth) {
  // One row when the figures fit side by side, else two.
  int needed = 2 * kReadoutMargin + (kFigures - 1) * kReadoutSpacing + 2 * kWindowMargin;
  // Margins and gaps alone take 20 + 84 + 20 = 124 pixels, so cells 500 wide in total need 624:
  // one row at the preferred width of 660, two at the minimum of 420.
  for (QWidget* cell : cells_) needed += cell->sizeHint().width();
  // Two rows hold four figures and then three.
  const int perRow = needed <= windowWidth ? kFigures : (kFigures + 1) / 2;
  if (perRow == readoutColumns_) return;
  readoutColumns_ = perRow;
  for (int i = 0; i < kFigures; ++i) {
    QWidget* cell = cells_[static_cast<size_t>(i)];
    // The cell may sit in either row, or in neither on the first call; removing it from a row that
    // does not hold it has no effect.
    for (QHBoxLayout* row : rows_) row->removeWidget(cell);
    QHBoxLayout* row = rows_[i < perRow ? 0 : 1];
    row->insertWidget(row->count() - 1, cell, 0, Qt::AlignTop);  // before the stretch
  }
}

void WaveformWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeReadout(width());
}

// Call this once per window: another call would add a second connection and a second separator,
// and the destructor deletes only the last one. The action is added to both windows because its
// shortcut works only in a window that holds it.
void WaveformWindow::Attach(MainForm& mainform) {
  connect(&mainform, &MainForm::wavReady, this, [this, &mainform](const fs::path& wav) {
    Follow(wav, SoundName(wav, mainform.program()));
  });
  mainform.addAction(toggle_);
  keysTo_ = &mainform;
  QMenu* wave = mainform.menus().mnuWave;
  separator_ = wave->addSeparator();
  separator_->setObjectName("mnuWaveformx");
  wave->addAction(toggle_);
}

void WaveformWindow::Follow(const fs::path& wav, const QString& name) {
  // With several WAVs in one pass of the event loop, each is read but only the last is analysed,
  // and the skipped ones never become the previous sound.
  pending_ = Pending{ReadWavFile(wav), name};
  if (scheduled_) return;  // a newer WAV replaces one not yet shown
  scheduled_ = true;
  QTimer::singleShot(0, this, &WaveformWindow::ShowPending);
}

void WaveformWindow::ShowPending() {
  // Cleared before anything else, so that a later Follow can set a new timer. When this is called
  // directly, the timer still fires and finds nothing pending.
  scheduled_ = false;
  if (!pending_) return;
  Pending p = std::move(*pending_);
  pending_.reset();
  const SoundAnalysis* shown = current_.analysis.get();
  if (!p.read.ok) {
    error_ = tr("%1 can't be shown: %2").arg(p.name, Utf8(p.read.error));
    // A second failure in a row finds nothing shown and leaves the previous sound alone, so the
    // last good one stays for comparison.
    if (shown) previous_ = current_;
    current_ = {};
  } else if (shown && shown->sound.sampleRate == p.read.sound.sampleRate &&
             shown->sound.samples == p.read.sound.samples) {
    // Played again unchanged: the comparison keeps the one before.
    current_.name = p.name;
    error_.clear();
  } else {
    // Copying shares the finished analysis, so nothing is computed again. Playing A, B, B leaves B
    // as current and A as previous.
    if (shown) previous_ = current_;
    current_ = {std::make_shared<const SoundAnalysis>(analyser_.Analyse(std::move(p.read.sound))),
                p.name};
    error_.clear();
  }
  UpdateView();
}

void WaveformWindow::UpdateView() {
  const SoundAnalysis* now = current_.analysis.get();
  const SoundAnalysis* before = previous_.analysis.get();
  source_->setText(now ? current_.name : error_.isEmpty() ? tr("Nothing played yet") : error_);
  source_->setToolTip(source_->text());
  const auto nowTexts = now ? Figures(now->stats) : std::array<std::string, kFigures>{};
  const auto beforeTexts = before ? Figures(before->stats) : std::array<std::string, kFigures>{};
  for (size_t i = 0; i < static_cast<size_t>(kFigures); ++i) {
    values_[i]->setText(now ? Utf8(nowTexts[i]) : QString("-"));
    before_[i]->setText(before ? Utf8(beforeTexts[i]) : QString());
  }
  // Zero is never a real column count, so ArrangeReadout can't return early and lays the cells out
  // afresh.
  readoutColumns_ = 0;  // the texts' widths changed
  ArrangeReadout(width());
  QLabel* clipped = values_[4];
  clipped->setProperty("clipped", now && now->stats.clippedSamples > 0);
  // Makes the style sheet look at the "clipped" property again; without it the old colour would
  // stay.
  clipped->style()->unpolish(clipped);
  clipped->style()->polish(clipped);

  // This label is rich text, so the name is escaped to keep characters such as < and & from being
  // read as markup.
  legend_->setText(before ? tr("<span style='color:#4cc2ff'>&#9632;</span> now &nbsp; "
                               "<span style='color:#8d8d8d'>&#9632;</span> before: %1")
                                .arg(previous_.name.toHtmlEscaped())
                          : QString());
  // Absent sounds are passed as null, never as an empty ShownSound.
  for (PlotWidget* plot : std::initializer_list<PlotWidget*>{waveform_, spectrum_, spectrogram_}) {
    plot->SetSounds(now ? &current_ : nullptr, before ? &previous_ : nullptr);
    plot->SetEmptyText(error_.isEmpty() ? tr("Play a sound to see it here") : error_);
  }
}

void WaveformWindow::PlaceBesideParent() {
  QWidget* main = parentWidget();
  if (!main) return;
  const QRect frame = main->frameGeometry();
  const QRect client = main->geometry();
  const QScreen* screen = main->screen();
  // Without a screen, a made-up area three times the preferred size, starting at the main window's
  // corner, stands in.
  const QRect room = screen ? screen->availableGeometry() : QRect(frame.topLeft(), kPreferredSize * 3);
  // Our own frame is assumed to be as wide as the main window's.
  const int frameLeft = client.left() - frame.left();
  const int frameWidth = frame.width() - client.width();
  const int frameHeight = frame.height() - client.height();

  // These are the client widths left over on each side once the gap and the frame are taken off.
  // On a screen 1920 wide, a main window whose frame covers 100 to 915 with borders of 8 leaves
  // 980 on the right and 76 on the left.
  const int right = room.right() - frame.right() - kGap - frameWidth;
  const int left = frame.left() - room.left() - kGap - frameWidth;
  // The layout may need more than the fixed minimum. The upper limits below are raised to this
  // size as well, since std::clamp requires low <= high.
  const QSize minimum = minimumSizeHint().expandedTo(kMinimumSize);
  const int width = std::clamp(std::max(right, left), minimum.width(),
                               std::max(minimum.width(), kPreferredSize.width()));
  const int height =
      std::clamp(room.height() - frameHeight, minimum.height(),
                 std::max({minimum.height(), kPreferredSize.height(), client.height()}));
  // setGeometry takes the client area, so the left border is added to the outer position: 915 + 1
  // + 8 + 8 = 932 in that example.
  int x = frame.right() + 1 + kGap + frameLeft;
  // The left side is used only when the right is too narrow and the left is not. If neither is
  // wide enough, x stays on the right and lastX pulls the window back over the main one.
  if (right < minimum.width() && left >= minimum.width())
    x = frame.left() - kGap - frameWidth - width + frameLeft;
  const int titleBar = client.top() - frame.top();
  const int lastX = room.right() + 1 - (frameWidth - frameLeft) - width;
  const int lastY = room.bottom() + 1 - (frameHeight - titleBar) - height;
  // The left and top limits are applied last, so in an area too small for the window its title bar
  // stays on screen and the far edges run off.
  x = std::max(room.left() + frameLeft, std::min(x, lastX));
  const int y = std::max(room.top() + titleBar, std::min(client.top(), lastY));
  setGeometry(x, y, width, height);
}

void WaveformWindow::showEvent(QShowEvent* event) {
  // Blocked so that setting the check mark does not call the toggled handler from inside the show.
  const QSignalBlocker blocker(toggle_);
  toggle_->setChecked(true);
  QWidget::showEvent(event);
}

void WaveformWindow::hideEvent(QHideEvent* event) {
  // The toggle, Escape and the close button all end here, so each of them keeps the place for the
  // next time.
  remembered_ = geometry();
  const QSignalBlocker blocker(toggle_);
  toggle_->setChecked(false);
  QWidget::hideEvent(event);
}

void WaveformWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  // Play and the sounds' function keys work from here as from the main window.
  const int key = event->key();
  const bool playKey = key == Qt::Key_Return || key == Qt::Key_Enter ||
                       (key >= Qt::Key_F1 && key <= Qt::Key_F12);
  if (playKey && keysTo_) {
    // A copy is sent straight to the main window, keeping the modifiers. If that window is gone,
    // keysTo_ is null and the key gets the default handling below.
    QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
    QApplication::sendEvent(keysTo_, &copy);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace boomforge
