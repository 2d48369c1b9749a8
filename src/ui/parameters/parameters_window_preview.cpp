// The drawing parameters window's live preview: the debounce timer, the preview run on the crop,
// and dragging the crop over the photo.

#include <QComboBox>
#include <QSlider>
#include <exception>

#include "engine/parameters/slider_captions.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"
#include "ui/parameters/parameters_window.h"
#include "ui/session/drawing_session.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/window_stack.h"

namespace gr {

namespace {

// RearmPreview's debounce: each change adds this much to the delay, up to the ceiling.
constexpr int kRearmStep = 100;
constexpr int kRearmCeiling = 700;

}  // namespace

void TForm4::setPreviewTimer(int ms) {
    Timer1->setInterval(ms);
}

void TForm4::RearmPreview() {
    int interval = Timer1->interval() + kRearmStep;
    if (interval > kRearmCeiling) interval = kRearmCeiling;
    Timer1->setInterval(interval);
}

void TForm4::showPreview() {
    Image2->setPicture(toDisplayImage(previewImage_));
}

void TForm4::applyPresetAndVisibility(int style) {
    if (style < 0 || style >= kStyleCount) return;
    // Each position that changes raises the slider's change handler, which stores the (possibly
    // clamped) value back and re-arms the timer: a run that moved a slider is followed by another.
    const TStylePreset preset = StylePresets_[static_cast<std::size_t>(style)];
    TrackBar1->setValue(preset.TrackBar1);
    TrackBar2->setValue(preset.TrackBar2);
    TrackBar5->setValue(preset.TrackBar5);
    TrackBar3->setValue(preset.TrackBar3);

    // The captions beside the first two sliders always stay; the rest follows the style.
    const bool sliders = sliderUsed(style, SliderRow::TrackBar1);
    const bool third = sliderUsed(style, SliderRow::TrackBar5);
    for (QWidget* w :
         {static_cast<QWidget*>(TrackBar1), static_cast<QWidget*>(Label5), static_cast<QWidget*>(TrackBar2),
          static_cast<QWidget*>(Label6), static_cast<QWidget*>(TrackBar3), static_cast<QWidget*>(Label8),
          static_cast<QWidget*>(Label9)})
        w->setVisible(sliders);
    for (QWidget* w :
         {static_cast<QWidget*>(TrackBar5), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label7)})
        w->setVisible(third);
}

void TForm4::Timer1Timer() {
    Timer1->setInterval(0);
    // No preview while a drawing job runs; the timer stays stopped until the next change.
    if (session_.isBusy()) return;
    // The text window's preview stays as it is: clearing its flag here would leave the preview text
    // on the drawing for good, with nothing left to erase it.
    copyPreviewArea(session_.sourcePicture(), crop_, previewImage_);
    const int style = ComboBox1->currentIndex();
    applyPresetAndVisibility(style);
    try {
        previewImage_ =
            drawPreview(previewImage_, drawingSettings(), DrawingResources::builtin(), previewJob_);
    } catch (const std::exception& e) {
        showMessage(failureMessage(language_, e));
        return;
    }
    drawPreviewBorder(previewImage_);
    showPreview();
}

void TForm4::Image2MouseDown(Qt::MouseButton, QPoint position) {
    dragging_ = true;
    lastMouseX_ = position.x();
    lastMouseY_ = position.y();
}

void TForm4::Image2MouseMove(QPoint position) {
    if (!dragging_) return;
    crop_ = dragCrop(crop_, position.x() - lastMouseX_, position.y() - lastMouseY_, session_.SourceWidth(),
                     session_.SourceHeight());
    // While dragging the preview shows the photo itself; the style follows when the button is let go.
    copyPreviewArea(session_.sourcePicture(), crop_, previewImage_);
    drawPreviewBorder(previewImage_);
    showPreview();
    lastMouseX_ = position.x();
    lastMouseY_ = position.y();
}

void TForm4::Image2MouseUp() {
    dragging_ = false;
    RearmPreview();
}

void TForm4::previewReset() {
    if (!session_.batchWindowOpen()) bringBack(this);
    workBitmap_.reset(kPreviewSize, kPreviewSize);
    lastMouseX_ = 0;
    lastMouseY_ = 0;
    crop_.left = centredCropOffset(session_.SourceWidth());
    crop_.top = centredCropOffset(session_.SourceHeight());
    // Until the run 300 ms later the preview shows the photo's top-left corner.
    workBitmap_.drawFrom(session_.sourcePicture(), 0, 0, 0, 0, kPreviewSize, kPreviewSize);
    previewImage_ = workBitmap_;
    showPreview();
    setPreviewTimer(300);
}

void TForm4::previewCropAfterResize() {
    crop_.left = centredCropOffset(session_.SourceWidth());
    crop_.top = 0;
}

}  // namespace gr
