// SPDX-License-Identifier: MIT
#include "ui/waveform_plots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/waveform_text.h"

namespace boomforge {

namespace {

// Draws an analysed sound as waveform, spectrum and spectrogram on a shared base, which holds the
// current and previous sound, the pointer and the layout. SetSounds stores the sounds and asks for
// a repaint. Each paintEvent then draws frame and scales, stops if PaintEmpty reports nothing to
// show, and otherwise draws the data, with the hover read-out last. Code after PaintEmpty relies
// on current_.analysis being set and holding samples. Axes and texts use logical pixels from
// PlotArea, while the data is laid out in device pixels from DeviceArea.
constexpr double kLowHz = 20;
constexpr double kHighHz = 22000;
constexpr double kTopDb = 0;

// Margins of the plot area, in logical pixels.
constexpr int kMarginLeft = 44;
constexpr int kMarginRight = 44;
constexpr int kMarginTop = 22;
constexpr int kMarginBottom = 20;

const QColor kBackground(0x1a, 0x1c, 0x20);
const QColor kPlotFill(0x10, 0x12, 0x15);
const QColor kBorder(0x33, 0x37, 0x3f);
const QColor kGrid(0x24, 0x28, 0x2e);
const QColor kGridStrong(0x38, 0x3e, 0x48);
const QColor kOverlayGrid(0xff, 0xff, 0xff, 0x1c);
const QColor kAxisText(0x8b, 0x93, 0x9e);
const QColor kTitleText(0xd4, 0xd8, 0xde);
const QColor kCurrent(0x4c, 0xc2, 0xff);
// The fourth value is alpha: 0x50 is about 31 % opacity, so the grid stays visible through the
// earlier sound.
const QColor kPrevious(0xe6, 0xe6, 0xe6, 0x50);
const QColor kClip(0xff, 0x45, 0x3a);

// Inferno-like: dark for quiet, bright for loud.
constexpr std::array<QRgb, 9> kColourStops{0x000004, 0x1b0c41, 0x4a0c6b, 0x781c6d, 0xa52c60,
                                           0xcf4446, 0xed6925, 0xfb9b06, 0xfcffa4};

int Lerp(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// Log scale, so each octave takes the same width, about 9.9 % of the area. 1000 Hz lies at ln(50)
// / ln(1100), about 56 % from the left. hz must be above zero.
double XOfHz(double hz, const QRectF& area) {
  return area.left() + area.width() * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
}

// Does not clamp: a level under kFloorDb lands below the area, so callers clip or clamp where that
// matters.
double YOfDb(double db, const QRectF& area) {
  return area.top() + area.height() * (kTopDb - db) / (kTopDb - kFloorDb);
}

}  // namespace

PlotWidget::PlotWidget(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  // Tells Qt not to erase the background before painting, so every paintEvent must cover the whole
  // widget; PaintFrame does that first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Without tracking, move events arrive only while a button is held, and the read-out would not
  // follow a free pointer.
  setMouseTracking(true);
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position();
  update();
}

void PlotWidget::leaveEvent(QEvent*) {
  pointer_.reset();
  update();
}

// Gives the pointer as fractions of the plot area, measured from its top-left corner. A result
// implies that current_.analysis is set and has samples, which the HoverText methods rely on.
// Points on the right and bottom edges count as inside, so a fraction can be exactly 1 and must be
// bounded before it is used as an index.
std::optional<QPointF> PlotWidget::Hover() const {
  const QRectF area = PlotArea();
  if (!pointer_ || !area.contains(*pointer_) || !current_.analysis ||
      current_.analysis->sound.samples.empty())
    return std::nullopt;
  return QPointF((pointer_->x() - area.left()) / area.width(),
                 (pointer_->y() - area.top()) / area.height());
}

// Reads pointer_ unchecked, so call it only after HoverText returned a text, which requires a
// successful Hover.
void PlotWidget::PaintHover(QPainter& p, const QString& text, bool crosshair) const {
  const QRectF area = PlotArea();
  const QPointF at = *pointer_;
  p.setPen(QColor(255, 255, 255, 0x70));
  p.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
  if (crosshair) p.drawLine(QPointF(area.left(), at.y()), QPointF(area.right(), at.y()));
  p.setFont(AxisFont());
  const QSizeF size(p.fontMetrics().horizontalAdvance(text) + 10, p.fontMetrics().height() + 4);
  // The tag moves to the pointer's left when it would cross the right edge. With the edge at 500,
  // a tag 80 wide and the pointer at 430, 516 is too far, so it starts at 344.
  const double left = at.x() + 6 + size.width() > area.right() ? at.x() - 6 - size.width() : at.x() + 6;
  const QRectF tag(QPointF(left, area.top() + 4), size);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kBorder);
  p.setBrush(QColor(0x10, 0x12, 0x15, 0xe0));
  p.drawRoundedRect(tag, 3, 3);
  p.setPen(kTitleText);
  p.drawText(tag, Qt::AlignCenter, text);
  p.setRenderHint(QPainter::Antialiasing, false);
}

// Null means there is no such sound. The structs are copied, so the arguments need not outlive the
// call.
void PlotWidget::SetSounds(const ShownSound* current, const ShownSound* previous) {
  current_ = current ? *current : ShownSound{};
  previous_ = previous ? *previous : ShownSound{};
  update();
}

void PlotWidget::SetEmptyText(const QString& text) {
  emptyText_ = text;
  update();
}

// A widget of 600 x 200 leaves a plot of 512 x 158.
QRect PlotWidget::PlotArea() const {
  return rect().adjusted(kMarginLeft, kMarginTop, -kMarginRight, -kMarginBottom);
}

// Rounds the outer edges, not the width and height, to find the device pixels of the plot.
// QRect::right() is the last pixel inside, hence the + 1 before scaling and the - 1 after it. At a
// ratio of 1.5, a left edge of 44 and a width of 101 give edges 66 and 218, so 152 columns.
QRect PlotWidget::DeviceArea() const {
  const QRect a = PlotArea();
  const qreal dpr = devicePixelRatioF();
  const auto left = static_cast<int>(std::lround(a.left() * dpr));
  const auto top = static_cast<int>(std::lround(a.top() * dpr));
  const auto right = static_cast<int>(std::lround((a.right() + 1) * dpr));
  const auto bottom = static_cast<int>(std::lround((a.bottom() + 1) * dpr));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QFont PlotWidget::AxisFont() const {
  QFont f = font();
  // A 9 point font gives 7.65, a 7 point one is held at 6.5. A font sized in pixels reports -1 as
  // its point size and also ends up at 6.5.
  f.setPointSizeF(std::max(6.5, f.pointSizeF() * 0.85));
  return f;
}

void PlotWidget::PaintFrame(QPainter& p) const {
  p.fillRect(rect(), kBackground);
  const QRect area = PlotArea();
  p.fillRect(area, kPlotFill);
  p.setPen(kBorder);
  // The outline reaches one pixel past the rectangle's width and height, so this shift puts the
  // border just outside the plot on all four sides, where the data cannot cover it.
  p.drawRect(area.adjusted(-1, -1, 0, 0));
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(kTitleText);
  p.drawText(QRect(area.left(), 0, area.width(), kMarginTop - 2), Qt::AlignLeft | Qt::AlignVCenter,
             title_);
}

// True means the message has been painted and the caller must stop, because there are no samples
// to draw. An analysis without samples and a missing analysis get different texts.
bool PlotWidget::PaintEmpty(QPainter& p) const {
  if (current_.analysis && !current_.analysis->sound.samples.empty()) return false;
  p.setPen(kAxisText);
  p.setFont(font());
  p.drawText(PlotArea(), Qt::AlignCenter | Qt::TextWordWrap,
             current_.analysis ? tr("The sound is empty") : emptyText_);
  return true;
}

// The longer of the two sounds sets the span, so both share one time scale. With 400 ms now and
// 650 ms before, the current sound fills the first 62 % of the width.
double PlotWidget::SpanSeconds() const {
  double span = 0;
  for (const ShownSound* s : {&current_, &previous_})
    if (s->analysis) span = std::max(span, s->analysis->stats.lengthMs / 1000);
  return span;
}

// Divides by the span, so the plots call it only after PaintEmpty has ruled out a sound without
// samples.
void PlotWidget::PaintTimeAxis(QPainter& p, double spanSeconds, const QColor& grid) const {
  const QRectF area = PlotArea();
  const double spanMs = spanSeconds * 1000;
  p.setFont(AxisFont());
  const int labelWidth = p.fontMetrics().horizontalAdvance("00000") + 8;
  // Limits the ticks to the labels that fit side by side: an area 512 wide with labels of 43
  // allows 11. Very narrow plots still ask for two.
  const auto maxTicks = std::max(2, static_cast<int>(area.width() / labelWidth));
  const std::vector<double> ticks = LinearTicks(spanMs, maxTicks);
  // A lone tick has no neighbour to measure from, so the step falls back to 1 ms.
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  for (const double ms : ticks) {
    const double x = area.left() + area.width() * ms / spanMs;
    p.setPen(grid);
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    p.setPen(kAxisText);
    const QRectF label(x - labelWidth / 2.0, area.bottom() + 2, labelWidth, kMarginBottom - 2);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(TimeTickText(ms, step)));
  }
  p.drawText(QRectF(area.right() + 6, area.bottom() + 2, kMarginRight - 6, kMarginBottom - 2),
             Qt::AlignLeft | Qt::AlignTop, "ms");
}

WaveformPlot::WaveformPlot(QWidget* parent) : PlotWidget(tr("Waveform"), parent) {
  setObjectName("waveformPlot");
}

void WaveformPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintFrame(p);
  const QRectF area = PlotArea();

  // Level grid: full scale, half scale (-6 dB) and zero.
  p.setFont(AxisFont());
  const double middle = area.top() + area.height() / 2;
  // The 2 pixels keep the full-scale lines inside the plot; dHalf below takes off the same inset
  // in device pixels, so trace and grid agree.
  const double half = area.height() / 2 - 2;
  for (const double level : {1.0, 0.5, 0.0, -0.5, -1.0}) {
    const double y = middle - level * half;
    p.setPen(level == 0 ? kGridStrong : kGrid);
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.setPen(kAxisText);
    p.drawText(QRectF(0, y - 8, kMarginLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(level));
    // Zero has no decibel value, so its line gets no label on the right.
    if (level != 0)
      p.drawText(QRectF(area.right() + 6, y - 8, kMarginRight - 6, 16),
                 Qt::AlignLeft | Qt::AlignVCenter, std::abs(level) == 1 ? "0 dB" : "-6");
  }
  if (PaintEmpty(p)) return;
  const double span = SpanSeconds();
  PaintTimeAxis(p, span, kGrid);

  // Columns in device pixels: crisp at any scale.
  const QRect d = DeviceArea();
  const qreal dpr = devicePixelRatioF();
  const double dMiddle = d.top() + d.height() / 2.0;
  const double dHalf = d.height() / 2.0 - 2 * dpr;
  auto y = [&](int sample) {
    return static_cast<int>(std::lround(dMiddle - sample / kFullScale * dHalf));
  };
  // A widget narrower than its margins has a negative plot width, which would become a huge size_t
  // without the max.
  const auto columns = static_cast<size_t>(std::max(0, d.width()));
  // Columns are written into an image of the plot's device pixels and drawn
  // in one go: a rectangle per column would cost the painter far more.
  QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the transparent ground lets the grid painted earlier
  // show through.
  image.fill(Qt::transparent);
  // x counts from the image's left edge and is not checked, while top and bottom are device rows
  // of the widget and are cut to the plot. Pixels are replaced, not blended.
  auto column = [&image, &d](int x, int top, int bottom, QRgb colour) {
    top = std::max(top, d.top());
    bottom = std::min(bottom, d.bottom());
    for (int row = top; row <= bottom; ++row)
      reinterpret_cast<QRgb*>(image.scanLine(row - d.top()))[x] = colour;
  };
  const int cap = std::max(3, static_cast<int>(std::lround(3 * dpr)));
  // A flat stretch is a trace one logical pixel thick at any scale.
  const int thicken = std::max(0, static_cast<int>(std::lround(dpr)) - 1);
  // The previous sound goes first, so the current one overwrites it where they overlap.
  for (const ShownSound* shown : {&previous_, &current_}) {
    if (!shown->analysis) continue;
    const WavSound& sound = shown->analysis->sound;
    // Uses each sound's own sample rate, so sounds of different rates still line up in time. A
    // span of 0.5 s is 22050 samples at 44100 Hz.
    const auto spanSamples = static_cast<size_t>(std::lround(span * sound.sampleRate));
    const std::vector<ColumnExtremes> c = WaveformColumns(sound.samples, spanSamples, columns);
    const bool isCurrent = shown == &current_;
    // The image format stores premultiplied colours, so the translucent kPrevious must be
    // converted: its 0xe6 channels (230) become about 72 at alpha 80. kClip is opaque and needs no
    // conversion.
    const QRgb colour = qPremultiply((isCurrent ? kCurrent : kPrevious).rgba());
    const QRgb clip = kClip.rgba();
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i].empty) continue;
      const int x = static_cast<int>(i);
      const int top = y(c[i].max), bottom = y(c[i].min);
      // At a ratio of 2, thicken is 1, so a column whose top equals its bottom still covers two
      // rows.
      column(x, top, bottom + thicken, colour);
      if (!isCurrent) continue;
      // Clipped samples: a red cap on the trace and a mark at the plot's edge.
      if (c[i].clippedHigh) {
        // The cap grows inward from the peak: with cap at 3 it covers rows top to top + 2. The low
        // side mirrors this upward from bottom.
        column(x, top, top + cap - 1, clip);
        column(x, d.top(), d.top() + cap - 1, clip);
      }
      if (c[i].clippedLow) {
        column(x, bottom - cap + 1, bottom, clip);
        column(x, d.bottom() - cap + 1, d.bottom(), clip);
      }
    }
  }
  // With the ratio set, drawImage maps each image pixel to one device pixel; without it the image
  // would be drawn dpr times too large.
  image.setDevicePixelRatio(dpr);
  p.drawImage(QPointF(d.left() / dpr, d.top() / dpr), image);

  const QString hover = HoverText();
  if (!hover.isEmpty()) PaintHover(p, hover);
}

QString WaveformPlot::HoverText() const {
  const auto at = Hover();
  if (!at) return {};
  const WavSound& sound = current_.analysis->sound;
  const double seconds = at->x() * SpanSeconds();
  const auto index = static_cast<size_t>(seconds * sound.sampleRate);
  QString text = QString::fromStdString(TimeTickText(seconds * 1000, 0.1)) + " ms";
  // The index can lie past the end when the previous sound is longer or the pointer is on the
  // right edge. Only the time is shown then.
  if (index < sound.samples.size()) {
    const int sample = sound.samples[index];
    // A sample of zero gives minus infinity here, which is passed on to DecibelText as it is.
    const double db = 20 * std::log10(std::abs(sample) / kFullScale);
    text += QString("   %1 (%2 dBFS)").arg(sample).arg(QString::fromStdString(DecibelText(db)));
  }
  return text;
}

SpectrumPlot::SpectrumPlot(QWidget* parent) : PlotWidget(tr("Spectrum"), parent) {
  setObjectName("spectrumPlot");
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintFrame(p);
  const QRectF area = PlotArea();
  p.setFont(AxisFont());

  // Every 20 dB where there is room for the labels, else every 40.
  const double dbStep = area.height() / ((kTopDb - kFloorDb) / 20) >= 16 ? 20 : 40;
  for (double db = kTopDb; db >= kFloorDb; db -= dbStep) {
    const double y = YOfDb(db, area);
    p.setPen(kGrid);
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.setPen(kAxisText);
    p.drawText(QRectF(0, y - 8, kMarginLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(db));
  }
  p.drawText(QRectF(area.right() + 6, area.top() - 2, kMarginRight - 6, 16),
             Qt::AlignLeft | Qt::AlignVCenter, "dB");
  const int labelWidth = p.fontMetrics().horizontalAdvance("20k") + 6;
  double lastLabel = -1e9;
  for (const FrequencyTick& t : FrequencyTicks(kLowHz, kHighHz)) {
    const double x = XOfHz(t.hz, area);
    p.setPen(t.labelled ? kGridStrong : kGrid);
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    // Grid lines are drawn for all ticks, but a label closer than one label width to the last one
    // drawn is left out. The start value of -1e9 lets the first label through.
    if (!t.labelled || x - lastLabel < labelWidth) continue;
    lastLabel = x;
    p.setPen(kAxisText);
    p.drawText(QRectF(x - labelWidth / 2.0, area.bottom() + 2, labelWidth, kMarginBottom - 2),
               Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(FrequencyTickText(t.hz)));
  }
  p.drawText(QRectF(area.right() + 6, area.bottom() + 2, kMarginRight - 6, kMarginBottom - 2),
             Qt::AlignLeft | Qt::AlignTop, "Hz");
  if (PaintEmpty(p)) return;

  const QRect d = DeviceArea();
  const qreal dpr = devicePixelRatioF();
  const auto columns = static_cast<size_t>(std::max(0, d.width()));
  const QRectF dArea(d);
  // One level per device column, used for the fill, the curve and the height of the peak marker,
  // so the three agree.
  const std::vector<float> levels =
      LogSpectrumColumns(current_.analysis->spectrum, kLowHz, kHighHz, columns);
  auto curve = [&](const std::vector<float>& at) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(at.size()));
    for (size_t i = 0; i < at.size(); ++i)
      line << QPointF(dArea.left() + static_cast<double>(i) + 0.5, YOfDb(at[i], dArea));
    return line;
  };
  p.save();
  // YOfDb does not clamp, so levels off the scale would otherwise run into the margins. The clip
  // is set before scaling because area is in logical pixels.
  p.setClipRect(area);
  // Cancels the painter's own device ratio, so the coordinates from here to restore() are device
  // pixels.
  p.scale(1 / dpr, 1 / dpr);
  // The area under the curve, one device column at a time: much cheaper than
  // an antialiased path, and its edges are vertical anyway.
  QLinearGradient gradient(0, dArea.top(), 0, dArea.bottom());
  gradient.setColorAt(0, QColor(kCurrent.red(), kCurrent.green(), kCurrent.blue(), 0x70));
  gradient.setColorAt(1, QColor(kCurrent.red(), kCurrent.green(), kCurrent.blue(), 0x10));
  std::vector<QLineF> under;
  under.reserve(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    const double x = dArea.left() + static_cast<double>(i) + 0.5;
    under.emplace_back(x, YOfDb(levels[i], dArea), x, dArea.bottom());
  }
  p.setPen(QPen(QBrush(gradient), 1));
  p.drawLines(under.data(), static_cast<int>(under.size()));
  // Cosmetic pens of one device pixel take the fast antialiased stroker; a
  // noisy spectrum zigzags at every column, which a wide pen makes slow.
  p.setRenderHint(QPainter::Antialiasing);
  auto pen = [](const QColor& colour) {
    QPen thin(colour, 1);
    thin.setCosmetic(true);
    return thin;
  };
  // Drawn after the fill and before the current curve, so the current sound stays on top.
  if (previous_.analysis) {
    p.setPen(pen(kPrevious));
    p.drawPolyline(curve(LogSpectrumColumns(previous_.analysis->spectrum, kLowHz, kHighHz, columns)));
  }
  p.setPen(pen(kCurrent));
  p.drawPolyline(curve(levels));
  // Ends the clip and the device scale: the marker and its label below use logical pixels and may
  // reach over the plot's edge.
  p.restore();

  // The strongest peak, where the read-out names it.
  const double peak = current_.analysis->stats.peakFrequency;
  if (peak >= kLowHz && peak <= kHighHz) {
    const std::vector<float>& at = levels;
    const double x = XOfHz(peak, area);
    // Converts the marker's logical position to a device column. A peak at kHighHz in a plot of
    // 512 columns gives 512, one past the end, and is held at 511.
    const auto column = static_cast<size_t>(
        std::clamp((x - area.left()) * dpr, 0.0, static_cast<double>(columns) - 1));
    const double y = YOfDb(at.empty() ? kFloorDb : at[column], area);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(kCurrent);
    p.drawEllipse(QPointF(x, y), 3.5, 3.5);
    const QString text = QString::fromStdString(FrequencyText(peak));
    const int width = p.fontMetrics().horizontalAdvance(text) + 8;
    // The label moves to the left of the marker when it would cross the right edge; the max below
    // keeps it from rising above the plot.
    const double left = x + width + 6 > area.right() ? x - width - 4 : x + 6;
    p.setPen(kTitleText);
    p.drawText(QRectF(left, std::max(area.top(), y - 18), width, 14),
               Qt::AlignLeft | Qt::AlignVCenter, text);
  }

  const QString hover = HoverText();
  if (!hover.isEmpty()) PaintHover(p, hover);
}

QString SpectrumPlot::HoverText() const {
  const auto at = Hover();
  if (!at) return {};
  // The level the curve shows there: the highest bin under the pointer's column.
  const auto columns = static_cast<size_t>(std::max(1, DeviceArea().width()));
  const std::vector<float> levels =
      LogSpectrumColumns(current_.analysis->spectrum, kLowHz, kHighHz, columns);
  // The right edge gives a fraction of 1 and so an index equal to columns, hence the min. columns
  // is at least 1, so columns - 1 cannot wrap.
  const size_t i =
      std::min(static_cast<size_t>(at->x() * static_cast<double>(columns)), columns - 1);
  // The inverse of XOfHz: halfway across is the geometric mean, sqrt(20 * 22000), about 663 Hz.
  const double hz = kLowHz * std::exp(at->x() * std::log(kHighHz / kLowHz));
  return QString::fromStdString(FrequencyText(hz) + "   " + DecibelText(levels[i]) + " dB   " +
                                NoteText(hz));
}

SpectrogramPlot::SpectrogramPlot(QWidget* parent) : PlotWidget(tr("Spectrogram"), parent) {
  setObjectName("spectrogramPlot");
  // Spreads the nine stops evenly over the table that Image reads by level. t runs from 0 to 8, k
  // is the stop below it and u the way to the next. k is held at 7 so that k + 1 exists: the last
  // entry has t = 8, k = 7 and u = 1, which is exactly the last stop.
  for (size_t i = 0; i < colours_.size(); ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(colours_.size() - 1) *
                     static_cast<double>(kColourStops.size() - 1);
    const size_t k = std::min(static_cast<size_t>(t), kColourStops.size() - 2);
    const double u = t - static_cast<double>(k);
    const QRgb a = kColourStops[k], b = kColourStops[k + 1];
    colours_[i] = qRgb(Lerp(qRed(a), qRed(b), u), Lerp(qGreen(a), qGreen(b), u),
                       Lerp(qBlue(a), qBlue(b), u));
  }
}

// Returns the kept image while size, analysis and span are unchanged. Each mouse move repaints the
// widget, and without this the whole grid would be computed again every time. Needs
// current_.analysis to be set.
const QImage& SpectrogramPlot::Image(QSize deviceSize, size_t spanSamples, qreal dpr) {
  if (image_.size() == deviceSize && imageOf_ == current_.analysis && imageSpan_ == spanSamples)
    return image_;
  const auto columns = static_cast<size_t>(deviceSize.width());
  const auto rows = static_cast<size_t>(deviceSize.height());
  const std::vector<float> grid = SpectrogramGrid(current_.analysis->spectrogram, spanSamples,
                                                  kLowHz, kHighHz, columns, rows);
  image_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);  // the backing store's own format
  const QRgb empty = kPlotFill.rgb();
  const double top = static_cast<double>(colours_.size() - 1);
  // Maps kFloorDb to entry 0 and 0 dB to the last entry; the clamp below holds levels beyond
  // either end.
  const double scale = top / (kTopDb - kFloorDb);
  for (size_t r = 0; r < rows; ++r) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(r)));
    const float* levels = &grid[r * columns];
    for (size_t c = 0; c < columns; ++c) {
      const float db = levels[c];
      // NaN cells take the plot's ground colour. They must be caught before the lookup, since
      // clamp lets NaN through and converting it to an index is undefined.
      if (std::isnan(db)) {
        line[c] = empty;
        continue;
      }
      const double index = std::clamp((db - kFloorDb) * scale, 0.0, top);
      line[c] = colours_[static_cast<size_t>(index)];
    }
  }
  // QImage::size() still counts device pixels after this, so the comparison at the top stays
  // valid.
  image_.setDevicePixelRatio(dpr);
  imageOf_ = current_.analysis;
  imageSpan_ = spanSamples;
  return image_;
}

void SpectrogramPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintFrame(p);
  const QRectF area = PlotArea();
  p.setFont(AxisFont());

  // Colour scale in the right margin.
  const QRectF bar(area.right() + 8, area.top(), 8, area.height());
  // Runs from bottom to top, so the first, darkest stop sits beside the floor label.
  QLinearGradient gradient(0, bar.bottom(), 0, bar.top());
  for (size_t k = 0; k < kColourStops.size(); ++k)
    gradient.setColorAt(static_cast<double>(k) / (kColourStops.size() - 1), QColor(kColourStops[k]));
  p.fillRect(bar, gradient);
  p.setPen(kAxisText);
  for (const double db : {kTopDb, (kTopDb + kFloorDb) / 2, kFloorDb}) {
    // Moves the end labels 6 pixels inward, so the top one keeps clear of the title row.
    const double y = std::clamp(YOfDb(db, area), area.top() + 6, area.bottom() - 6);
    p.drawText(QRectF(bar.right() + 2, y - 8, kMarginRight, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(db));
  }

  // Frequency marks on the left, log spaced as in the spectrum.
  auto yOfHz = [&](double hz) {
    return area.bottom() - area.height() * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
  };
  double lastLabel = 1e9;
  for (const FrequencyTick& t : FrequencyTicks(kLowHz, kHighHz)) {
    if (!t.labelled) continue;
    const double y = yOfHz(t.hz);
    // Expects ticks in rising frequency, so y shrinks. After a label at 150, a mark at 141 is
    // skipped and one at 137 is drawn.
    if (lastLabel - y < 12) continue;
    lastLabel = y;
    p.drawText(QRectF(0, y - 8, kMarginLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(FrequencyTickText(t.hz)));
  }
  if (PaintEmpty(p)) return;

  const QRect d = DeviceArea();
  const qreal dpr = devicePixelRatioF();
  const auto spanSamples =
      static_cast<size_t>(std::lround(SpanSeconds() * current_.analysis->sound.sampleRate));
  p.drawImage(QPointF(d.left() / dpr, d.top() / dpr), Image(d.size(), spanSamples, dpr));

  // A faint grid over the image.
  p.setPen(kOverlayGrid);
  // The image hides what was painted beneath it, so these lines and the time axis must come after
  // it.
  for (const FrequencyTick& t : FrequencyTicks(kLowHz, kHighHz))
    if (t.labelled) p.drawLine(QPointF(area.left(), yOfHz(t.hz)), QPointF(area.right(), yOfHz(t.hz)));
  PaintTimeAxis(p, SpanSeconds(), kOverlayGrid);

  const QString hover = HoverText();
  if (!hover.isEmpty()) PaintHover(p, hover, true);
}

QString SpectrogramPlot::HoverText() const {
  const auto at = Hover();
  if (!at) return {};
  const Spectrogram& sg = current_.analysis->spectrogram;
  const double seconds = at->x() * SpanSeconds();
  // y grows downward while frequency grows upward, hence 1 - y; otherwise this inverts yOfHz.
  const double hz = kLowHz * std::exp((1 - at->y()) * std::log(kHighHz / kLowHz));
  // The nearest frame: with a hop of 256 at 44100 Hz, 0.1 s is 4410 / 256 = 17.2, so frame 17.
  const auto frame = static_cast<size_t>(
      std::lround(seconds * current_.analysis->sound.sampleRate / static_cast<double>(sg.hop)));
  const auto bin = static_cast<size_t>(std::lround(hz / sg.binHz));
  std::string text = TimeTickText(seconds * 1000, 0.1) + " ms   " + FrequencyText(hz);
  // The pointer can be past the last frame, or above the highest bin: a sound at 32000 Hz has
  // nothing over 16000 Hz, though the axis goes on to 22000. Time and frequency are then shown
  // without a level.
  if (frame < sg.frames && bin < sg.bins) text += "   " + DecibelText(sg.At(frame, bin)) + " dB";
  return QString::fromStdString(text);
}

}  // namespace boomforge
