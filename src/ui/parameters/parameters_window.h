#pragma once
// The drawing parameters window: the style list, four sliders whose meaning follows the style, the
// finishing options, the start button, and a 200 x 200 live preview of the style on a part of the
// photo that the user picks by dragging. It writes the style, the sliders, the finishing options and
// the paper texture into the settings model whenever a control changes.

#include <QMainWindow>
#include <array>
#include <memory>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/parameters/drawing_parameters.h"
#include "engine/pipelines/drawing.h"
#include "ui/lang/language.h"
#include "ui/parameters/preview_area.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/preview_image.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/up_down.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QMenuBar;
class QPushButton;
class QSlider;

namespace gr {

class TDrawingSession;
class TSettingsModel;
enum class PhotoChange;
enum class SourceCommand;
struct TJobEnd;

class TForm4 : public QMainWindow {
    Q_OBJECT
  public:
    // owner: the main window, whose tool window this is.
    TForm4(TDrawingSession& session, TSettingsModel& settings, QWidget* owner = nullptr);
    ~TForm4() override;

    // --- For the other windows.
    // The controls' state, with the frame colours the frames window chose; Style is -1 when the style
    // list has no selection.
    TDrawingParameters drawingParameters() const;
    // Everything the live preview draws with: the settings model's settings and the session's result
    // size.
    DrawingSettings drawingSettings() const;
    // The texture the finishing steps use: texture TextureNumber of the library.
    const Bitmap& currentTexture() const { return *currentTexture_; }
    // After a picture was opened or pasted: show the window (unless the batch window is visible),
    // clear the work bitmap, centre the crop on the new picture and preview it 300 ms later.
    void previewReset();
    // After the source picture was resized: centre the crop horizontally, top row 0.
    void previewCropAfterResize();
    // The preview timer; 0 stops it, another value restarts it from that interval.
    void setPreviewTimer(int ms);
    int previewTimerInterval() const { return Timer1->interval(); }
    // Reads a parameter file into the presets and the style list's names, then runs FormActivate.
    // A fault in the file is shown as a message after what was read before it has been applied.
    // Returns false when the file could not be read completely.
    bool readParameterFile(const QString& path);
    void FormActivate();
    void retranslate(Language language);

    // --- State the handlers work on (read by tests and by the main window's checks).
    const StylePresets& stylePresets() const { return StylePresets_; }
    PreviewCrop previewCrop() const { return crop_; }
    const Bitmap& previewPicture() const { return previewImage_; }
    bool dragging() const { return dragging_; }

    // --- Handlers, named <control><event>, so the control each one serves reads from its name.
    void ComboBox1Change();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar5Change();
    void TrackBar3Change();
    void RearmPreview();
    void Timer1Timer();
    void Image2MouseDown(Qt::MouseButton button, QPoint position);
    void Image2MouseMove(QPoint position);
    void Image2MouseUp();
    void Image1Click();
    void Button1Click() { Image1Click(); }
    void CheckBox1Click() {}  // the frame is not part of the preview
    void CheckBox2Click() { RearmPreview(); }
    void CheckBox3Click();
    void CheckBox4Click() {}  // the text is not part of the preview
    void ComboBox2Change() { RearmPreview(); }
    void UpDown1Click();
    void Button2Click();
    void Button3Click();
    void Label3Click();
    void Saveparameters1Click();
    void Loadparameters1Click();

    // --- Controls, named as the caption tables and the handlers name them.
    TTiledBackground* Client;
    QLabel* Label10;
    QComboBox* ComboBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label8;
    QSlider* TrackBar1;
    QSlider* TrackBar2;
    QSlider* TrackBar5;
    QSlider* TrackBar3;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label9;
    QCheckBox* CheckBox2;
    TClickLabel* Label11;
    QCheckBox* CheckBox1;
    TClickLabel* Label13;
    QPushButton* Button2;
    QCheckBox* CheckBox3;
    TClickLabel* Label12;
    TUpDown* UpDown1;
    QComboBox* ComboBox2;
    QCheckBox* CheckBox4;
    TClickLabel* Label14;
    QPushButton* Button3;
    TPictureButton* Image1;  // "Dessinez !"
    TPictureButton* Image3;  // "Draw it!"
    TPreviewImage* Image2;
    TClickLabel* Label3;
    QPushButton* Button1;
    QMenuBar* MainMenu1;
    QAction* Loadparameters1;
    QAction* Saveparameters1;
    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
    TIntervalTimer* Timer1;

  signals:
    // The frames and text buttons bring up their windows; the program connects them.
    void framesWindowRequested();
    void textWindowRequested();

  protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;  // activation

  private:
    void buildControls();
    void buildMenu();
    void connectHandlers();
    // The slider change handlers share one rule: store into the selected style's preset, re-arm the
    // preview, show the value.
    void sliderChanged(QSlider* slider, std::int32_t TStylePreset::*field, QLabel* valueLabel);
    // Brings the sliders to the style's preset and applies the visibility of its controls.
    void applyPresetAndVisibility(int style);
    // Replaces the style list's entry k; replacing the selected entry leaves the list without a
    // selection, as the list control does when an entry is rewritten.
    void replaceStyleEntry(int k, const QString& name);
    void replaceStrengthEntry(int k, const QString& name);
    // Shows the picture on the preview control.
    void showPreview();
    void showMessage(const QString& text);
    void centreOverMainWindow();
    // Writes the controls' state and the texture into the settings model.
    void publishSettings();
    // The session's signals: a new photo, the photo commands, the drawing's end, the batch's steps.
    void photoChanged(PhotoChange why);
    void commandStarted();
    void commandFinished(SourceCommand command, bool applied);
    void drawingFinished(const TJobEnd& end);
    void showForBatchParameters();
    void batchStopped();

    TDrawingSession& session_;
    TSettingsModel& settings_;
    bool hiddenForCommand_ = false;  // a long photo command hid the window
    bool waitingForBatch_ = false;   // shown modally for the batch's parameters
    StylePresets StylePresets_;
    // The slider captions per style in the current language; empty until the first switch.
    std::array<SliderCaptions, kStyleCount> SliderLabels_{};
    Language language_ = Language::English;

    std::shared_ptr<const Bitmap> currentTexture_;
    Bitmap previewImage_;  // Image2's picture
    Bitmap workBitmap_;    // the preview filters' output
    PreviewCrop crop_;
    bool dragging_ = false;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    bool shownBefore_ = false;
    JobContext previewJob_;
};

}  // namespace gr
