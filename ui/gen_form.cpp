// SPDX-License-Identifier: MIT
#include "ui/gen_form.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "ui/pictures.h"
#include "ui/shape_widget.h"
#include "ui/widget_factory.h"

namespace boomforge {

// Builds a fixed-size progress dialog from the layout tables and leaves its pace to the caller,
// who feeds it through SetProgress and SetLabel. Cancelling only sets a flag and emits a signal,
// so the dialog stays open until its owner closes it.
GenForm::GenForm(QWidget* parent) : QDialog(parent) {
  setObjectName("genform");
  setWindowTitle(QStringLiteral("Generating WAV files..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(layout::Pixels(layout::kGenFormWidth), layout::Pixels(layout::kGenFormHeight));
  move(layout::Pixels(layout::kGenFormLeft), layout::Pixels(layout::kGenFormTop));
  SetBackground(this, layout::kLightGrey);

  auto colour = [](uint32_t bgr) { return bgr == layout::kNoColour ? QColor() : ColourFromBgr(bgr); };
  for (const layout::Shape& s : layout::GenFormShapes()) {
    auto* shape = new ShapeWidget(this, colour(s.fill), colour(s.border));
    shape->setObjectName(QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size())));
    shape->setGeometry(PixelRect(s.left, s.top, s.width, s.height));
    if (s.name == "bar") bar = shape;
    if (s.name == "bargraph") bargraph = shape;
  }
  // Taken by position and cast unchecked, so the table must keep the label first and the button
  // second.
  const auto controls = layout::GenFormControls();
  label = static_cast<QLabel*>(CreateControl(controls[0], this));
  butCancel = static_cast<QPushButton*>(CreateControl(controls[1], this));
  butCancel->setFocusPolicy(Qt::ClickFocus);
  bar->raise();
  connect(butCancel, &QPushButton::clicked, this, &GenForm::reject);
}

// With bargraph 197 pixels wide, 3 of 8 gives 197 * 3 / 8 = 73. Zero done or a zero total gives 0,
// which the clamp lifts to 1. The product is formed in long long so that large counts do not
// overflow.
void GenForm::SetProgress(int done, int total) {
  const int full = bargraph->width();
  int width = total > 0 ? static_cast<int>(static_cast<long long>(full) * done / total) : 0;
  width = std::clamp(width, 1, full);
  bar->resize(width, bar->height());
}

void GenForm::SetLabel(const QString& text) { label->setText(text); }

void GenForm::reject() {
  cancelled_ = true;
  emit cancelRequested();
}

}  // namespace boomforge
