// SPDX-License-Identifier: MIT
#include "ui/envelope_editor.h"

#include <array>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include "ui/envelope_geometry.h"
#include "ui/envelope_text.h"
#include "ui/envelope_view.h"
#include "ui/pictures.h"
#include "ui/pop_menu.h"
#include "ui/program.h"
#include "ui/widget_factory.h"

namespace boomforge {
namespace {

// Shows the envelopes on two layers and turns mouse input on the view into edits of
// program.envelopes. DrawEnvelope paints a row into the background pixmap, or, for the current
// one, only notes its number, and Paint then draws that row over the background at each repaint,
// so a drag need not redraw the other curves. A press fills the drag record, moves apply it and
// the release ends it. The steppers change the selected envelope or the display range, whose scale
// width governs the conversions between pixels and time, and then redraw both layers.
QLabel* MakeLabel(QWidget* parent, const layout::Control& c, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  SetUpControl(c, label);
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setAutoFillBackground(false);
  return label;
}

}  // namespace

struct EnvelopeEditor::Impl {
  Impl(EnvelopeEditor& editor, Program& program) : self_(editor), program_(program) {}

  EnvelopeEditor& self_;
  Program& program_;
  // The widgets belong to mainform and may outlive the editor.
  QPointer<EnvelopeView> view_;
  QPointer<EnvelopeStepper> sel_;
  QPointer<EnvelopeStepper> range_;

  int DisplayRangeIndex_ = kStartupRangeIndex;
  // A point above -1 means a drag is under way.
  Drag drag_;  // DragPoint, DragMinTime, DragMaxTime
  // Set while Moved runs, to keep it from being entered again.
  bool MoveInProgress_ = false;
  // Direction of the last press on the range stepper, kept for the double-click that may follow;
  // EnvelopeStep_ does the same for the envelope stepper.
  int RangeStep_ = 0;
  int EnvelopeStep_ = 0;
  // One slot more than there are envelopes, so that envelope numbers, which start at 1, index it
  // directly.
  std::array<QColor, kEnvelopeCount + 1> EnvelopeColours_{};
  QPixmap background_{kViewInnerWidth, kViewInnerHeight};
  int liveEnvelope_ = 0;  // envelope on the live layer, 0 when it is clear

  double ScaleWidth() const {
    return kDisplayRanges[static_cast<size_t>(DisplayRangeIndex_)].scaleWidth;
  }
  EnvelopeRow& CurrentRow() { return program_.envelopes.Row(program_.CurrentEnvelope); }

  void DrawRow(QPainter& p, const EnvelopeRow& row, bool current) const {
    const double sw = ScaleWidth();
    const double tolerance = Tolerance(sw);
    auto at = [sw](const EnvelopePoint& pt) {
      return QPointF(TimeToPixel(pt.time, sw), LevelToPixel(pt.level));
    };
    // Marks a point with a box two level units up and down and one tolerance to either side in
    // time; the tolerance follows the display range.
    auto square = [&](const EnvelopePoint& pt) {
      const QPointF a(TimeToPixel(pt.time - tolerance, sw), LevelToPixel(pt.level + 2));
      const QPointF b(TimeToPixel(pt.time + tolerance, sw), LevelToPixel(pt.level - 2));
      p.drawRect(QRectF(a, b));
    };
    // The loop draws the segments and the box at each one's start, so the last box is left for
    // after it: with last = 3 there are three lines and boxes 0 to 2, then box 3.
    const int last = LastPointSlot(row);
    for (int i = 0; i < last; ++i) {
      p.drawLine(at(row[static_cast<size_t>(i)]), at(row[static_cast<size_t>(i + 1)]));
      if (current) square(row[static_cast<size_t>(i)]);
    }
    if (current) square(row[static_cast<size_t>(last)]);
  }

  void Paint(QPainter& p) {
    p.drawPixmap(0, 0, background_);
    // A repaint draws the current envelope once the kits are listed.
    int e = liveEnvelope_;
    if (e == 0 && program_.KitsListed) e = program_.CurrentEnvelope;
    // Still 0 while nothing is live and the kits are not listed; then the background stands alone.
    if (e < 1 || e > kEnvelopeCount) return;
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    DrawRow(p, program_.envelopes.Row(e), true);
  }

  // Expects v in read-out units: the mouse handlers multiply the level by kReadoutScale before
  // they call.
  void ShowPointReadout(double t, double v) {
    self_.envlab->setText(QString::fromStdString(PointReadout(t, v, ScaleWidth())));
  }

  void MarkChanged() {
    if (self_.markChanged) self_.markChanged(kSectionWhole);
  }

  void Pressed(const QMouseEvent& event, QPointF inner) {
    const ViewPoint at = PixelToView(inner.x(), inner.y(), ScaleWidth());
    // PressEnvelope works on the row itself; the result only says what to show and which point, if
    // any, the following moves drag.
    const PressResult result = PressEnvelope(CurrentRow(), at.time, at.level,
                                             event.button() == Qt::LeftButton, ScaleWidth());
    if (result.inserted) ShowPointReadout(at.time, at.level * kReadoutScale);
    if (result.refused) QApplication::beep();
    if (result.inserted || result.refused) self_.DrawEnvelope(program_.CurrentEnvelope, true);
    // Replaced on every press, so the time limits of an earlier drag never carry over.
    drag_ = result.drag;
  }

  void Moved(const QMouseEvent& event, QPointF inner) {
    // A move that arrives while another is being handled is dropped.
    if (MoveInProgress_) return;
    MoveInProgress_ = true;
    const ViewPoint at = PixelToView(inner.x(), inner.y(), ScaleWidth());
    if (drag_.point > -1) {
      const DragResult result = DragEnvelope(CurrentRow(), drag_, at.time, at.level);
      if (result.outcome != DragOutcome::kKept) self_.DrawEnvelope(program_.CurrentEnvelope, true);
      if (result.outcome == DragOutcome::kMoved)
        ShowPointReadout(result.point.time, result.point.level * kReadoutScale);
      MarkChanged();
    } else if (event.buttons() == Qt::RightButton) {
      // With the right button alone held and no point being dragged, the label follows the pointer
      // and the envelope stays as it is. Moves have to ask buttons(), since button() is NoButton
      // for a move event.
      ShowPointReadout(at.time, at.level * kReadoutScale);
    }
    MoveInProgress_ = false;
  }

  void Released(const QMouseEvent& event, QPointF inner) {
    drag_.point = -1;
    // The point read-out shares this label, so the title is put back once the gesture ends.
    self_.ShowEnvelopeTitle(program_.CurrentEnvelope);
    // Pressed reports no change itself; a point inserted by a click without a move is reported
    // from here.
    MarkChanged();
    if (event.button() != Qt::RightButton) return;
    const ViewPoint at = PixelToView(inner.x(), inner.y(), ScaleWidth());
    // The menu is placed from the window's outer corner, frame included, and the point's time and
    // level. It opens last, when the drag is already over.
    const QPoint corner = view_->window()->frameGeometry().topLeft();
    const ScreenPoint menu =
        WaveMenuPosition(corner.x(), corner.y(), at.time, at.level, ScaleWidth());
    if (self_.openWaveMenu) self_.openWaveMenu(QPoint(menu.x, menu.y));
  }
};

EnvelopeEditor::EnvelopeEditor(Program& program, PopMenu& menus, QWidget* mainform)
    : QObject(mainform), impl_(std::make_unique<Impl>(*this, program)) {
  Impl& d = *impl_;
  SetGreyScheme(false);
  d.background_.fill(Qt::white);

  d.view_ = new EnvelopeView(mainform);
  SetUpControl(layout::kEnvbox, d.view_);
  d.view_->paintInner = [&d](QPainter& p) { d.Paint(p); };
  d.view_->pressed = [&d](QMouseEvent& e, QPointF at) { d.Pressed(e, at); };
  d.view_->moved = [&d](QMouseEvent& e, QPointF at) { d.Moved(e, at); };
  d.view_->released = [&d](QMouseEvent& e, QPointF at) { d.Released(e, at); };
  envbox = d.view_;

  envlab = MakeLabel(mainform, layout::kEnvlab, Qt::AlignLeft);
  txtEnvRange = MakeLabel(mainform, layout::kTxtEnvRange, Qt::AlignRight);

  auto* sel = new EnvelopeStepper(mainform);
  SetUpControl(layout::kImgEnvSel, sel);
  sel->pressed = [this](double x) {
    // Maps half 0 to -1 and half 1 to +1; the range stepper below uses the opposite signs.
    impl_->EnvelopeStep_ = 2 * StepperHalf(x) - 1;
    StepEnvelope(impl_->EnvelopeStep_);
  };
  // Qt sends the second press of a quick pair as a double-click, and this callback gets no
  // position, so it repeats the remembered direction.
  sel->doubleClicked = [this] { StepEnvelope(impl_->EnvelopeStep_); };
  imgEnvSel = d.sel_ = sel;

  auto* range = new EnvelopeStepper(mainform);
  SetUpControl(layout::kImgEnvRange, range);
  range->pressed = [this](double x) {
    impl_->RangeStep_ = 1 - 2 * StepperHalf(x);
    StepDisplayRange(impl_->RangeStep_);
  };
  range->doubleClicked = [this] { StepDisplayRange(impl_->RangeStep_); };
  imgEnvRange = d.range_ = range;

  openWaveMenu = [&menus](QPoint at) { menus.Track(PopMenu::kWave, at); };
  if (menus.mnuCopy)
    connect(menus.mnuCopy, &QAction::triggered, this, [this, &program, &menus] {
      CopyEnvelope(program.envelopes, program.CurrentEnvelope);
      if (menus.mnuPaste) menus.mnuPaste->setEnabled(true);
    });
  // Qt runs slots in the order they were connected. EditRecorder records a step on this signal and
  // on Reset, so the editor must be built before it for that step to hold the changed envelope.
  if (menus.mnuPaste)
    connect(menus.mnuPaste, &QAction::triggered, this, [this, &program] {
      PasteEnvelope(program.envelopes, program.CurrentEnvelope);
      DrawAllEnvelopes();
    });
  if (menus.mnuReset)
    connect(menus.mnuReset, &QAction::triggered, this, [this, &program] {
      ResetEnvelope(program.envelopes, program.CurrentEnvelope);
      DrawAllEnvelopes();
    });

  txtEnvRange->setText(QString::fromUtf8(kDisplayRanges[kStartupRangeIndex].text));
  ShowEnvelopeTitle(program.CurrentEnvelope);
}

EnvelopeEditor::~EnvelopeEditor() {
  Impl& d = *impl_;
  // The callbacks refer to this object and its Impl, so a widget that outlives them must lose them
  // here. A null QPointer means the widget went first.
  if (d.view_) {
    d.view_->paintInner = nullptr;
    d.view_->pressed = d.view_->moved = d.view_->released = nullptr;
  }
  for (EnvelopeStepper* stepper : {d.sel_.data(), d.range_.data()}) {
    if (!stepper) continue;
    stepper->pressed = nullptr;
    stepper->doubleClicked = nullptr;
  }
}

// Changes only the pens for later drawing; curves already in the background keep their colour
// until DrawAllEnvelopes runs.
void EnvelopeEditor::SetGreyScheme(bool grey) {
  for (size_t e = 0; e < impl_->EnvelopeColours_.size(); ++e)
    impl_->EnvelopeColours_[e] = ColourFromBgr(grey ? layout::kLightGrey : layout::kEnvelopeColours[e]);
}

void EnvelopeEditor::DrawAllEnvelopes() {
  Impl& d = *impl_;
  d.background_.fill(Qt::white);
  // The current envelope, if in use, goes into the background in its colour as well; the call
  // after the loop then lays it on top in black, even when the sound does not use it.
  for (int e = 1; e <= kEnvelopeCount; ++e)
    if (EnvelopeInUse(d.program_.sound, e)) DrawEnvelope(e, false);
  DrawEnvelope(d.program_.CurrentEnvelope, true);
}

// Background drawing adds to what is there and erases nothing, so a row that changed needs
// DrawAllEnvelopes to clear its old curve.
void EnvelopeEditor::DrawEnvelope(int e, bool current) {
  Impl& d = *impl_;
  if (e < 1 || e > kEnvelopeCount) return;
  if (current) {
    d.liveEnvelope_ = e;
  } else {
    QPainter p(&d.background_);
    p.setPen(d.EnvelopeColours_[static_cast<size_t>(e)]);
    d.DrawRow(p, d.program_.envelopes.Row(e), false);
  }
  // update() only schedules a repaint, so the many calls of a full redraw can merge into one.
  if (d.view_) d.view_->update();
}

void EnvelopeEditor::StepEnvelope(int step) {
  SelectEnvelope(SteppedEnvelope(impl_->program_.CurrentEnvelope, step));
}

void EnvelopeEditor::SelectEnvelope(int e) {
  if (e < 1 || e > kEnvelopeCount) return;
  Program& program = impl_->program_;
  // Set before the redraw, which reads the selection from program.
  program.CurrentEnvelope = e;
  ShowEnvelopeTitle(program.CurrentEnvelope);
  DrawAllEnvelopes();
  DrawEnvelope(program.CurrentEnvelope, true);
}

void EnvelopeEditor::StepDisplayRange(int step) {
  Impl& d = *impl_;
  // ScaleWidth uses this index unchecked, so it must stay inside kDisplayRanges, and it must
  // change before the redraw that depends on it.
  d.DisplayRangeIndex_ = StepRangeIndex(d.DisplayRangeIndex_, step);
  txtEnvRange->setText(
      QString::fromUtf8(kDisplayRanges[static_cast<size_t>(d.DisplayRangeIndex_)].text));
  DrawAllEnvelopes();
  DrawEnvelope(d.program_.CurrentEnvelope, true);
}

void EnvelopeEditor::ShowEnvelopeTitle(int e) {
  envlab->setText(QString::fromStdString(EnvelopeTitle(e, impl_->program_.sound)));
}

void EnvelopeEditor::ShowPointReadout(double t, double v) { impl_->ShowPointReadout(t, v); }

int EnvelopeEditor::DisplayRangeIndex() const { return impl_->DisplayRangeIndex_; }

}  // namespace boomforge
