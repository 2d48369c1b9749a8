#pragma once
// The batch window: a list of photos, an output directory, the overwrite option, and "Process", which
// lets the user confirm the drawing parameters once and then has the drawing session draw every photo
// with the same drawing job as an interactive drawing, writing each drawing as a JPEG file named
// "Graphitorium - " and the photo's name. The conversion is driven by the session's job-finished
// notice, so the interface stays live and Cancel (or the main window's cancel) stops it at the next
// row of the running drawing.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "ui/lang/language.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace gr {

class TDrawingSession;
class TIntervalTimer;
struct BatchReport;
class TTiledBackground;
struct TJobEnd;

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    TForm2(TDrawingSession& session, QWidget* owner);
    ~TForm2() override;

    void retranslate(Language language);

    // --- State, for the other windows and the tests.
    // Set by Cancel, by closing the window during a conversion, and by the main window's cancel of
    // the running drawing; cleared when the window is shown and when a closed window's batch ends.
    bool CancelRequested() const;
    // A batch has been started and has not ended yet (the parameters step included).
    bool running() const { return running_; }
    // The drawings the last (or running) batch has written.
    int writtenCount() const { return written_; }
    // The list's entries, in conversion order.
    QStringList files() const;
    void addFiles(const QStringList& paths);
    // The list's horizontal scroll extent in pixels.
    int horizontalExtent() const { return horizontalExtent_; }
    // Where an entry's drawing goes: the output directory (with a separator added when it lacks
    // one) and "Graphitorium - " with the photo's name, ".jpg" added after any extension but .jpg
    // and .jpeg.
    QString outputNameFor(const QString& sourcePath) const;

    // --- Handlers, under their design names.
    void Button1Click();  // "Add files"
    void Button2Click();  // "...": the output directory
    void Edit1Exit();
    void Button4Click();  // "Cancel"
    void Timer1Timer();   // the close timer
    void Button5Click();  // "Process": the batch

    // --- Controls, under their design names.
    TTiledBackground* Client;
    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Button1;
    QPushButton* Button4;
    QPushButton* Button5;
    QCheckBox* CheckBox1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* Button2;
    QFileDialog* OpenDialog1;
    QFileDialog* FolderDialog1;
    TIntervalTimer* Timer1;

  signals:
    // The batch ended: all converted, cancelled or stopped by a failure.
    void batchEnded();

  protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void hideEvent(QHideEvent* event) override;
    // Every way of closing ends here: the close box, Escape and close(). FormClose, then hidden.
    void reject() override;

  private:
    void buildControls();
    void updateHorizontalExtent();
    // The parameters window was confirmed: the conversion proper.
    void startConversion();
    // Opens entry index_, starts its drawing.
    void convertNext();
    void drawingFinished(const TJobEnd& end);
    // Hands entry index_'s drawing (the result picture) to the batch runner, which writes it for the
    // source file on a worker while the next photo is drawn. An existing file with the overwrite
    // option off is left alone (nothing written).
    void SaveImage(const QString& sourcePath);
    // A photo's end as the runner reports it, in the photos' order: its drawing written (counted),
    // or the failure that ends the batch.
    void photoReported(const BatchReport& report);
    // The ends of a batch.
    void finishBatch();
    void stopCancelled();
    void stopFailed(const QString& file, const QString& error);
    void endBatch();
    void FormClose();
    void clearCancel();
    void showMessage(const QString& text);

    TDrawingSession& session_;
    Language language_ = Language::English;
    bool cancel_ = false;
    bool running_ = false;
    bool waitingForParameters_ = false;
    bool waitingForDrawing_ = false;
    bool firstPhotoOpen_ = false;  // the parameters step opened the first photo
    int index_ = 0;
    int written_ = 0;
    int horizontalExtent_ = 0;
    QString outputDirectory_;  // the directory of the running batch, separator included
    // The photos the runner has reported, up to this one (-1: none yet).
    int reportedUpTo_ = -1;
    int batches_ = 0;  // batches started, which tells a late report of an earlier one
    // A cancel that waits for the report of the drawing still being written before the batch ends.
    enum class PendingEnd { None, Cancel };
    PendingEnd pendingEnd_ = PendingEnd::None;

  public:
    // The running batch: its photos, the runner that reads, draws and writes them, and the rule that
    // keeps one drawing ahead (batch_window.cpp).
    struct Run;

  private:
    std::unique_ptr<Run> run_;
};

}  // namespace gr
