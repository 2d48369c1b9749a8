// The drawing parameters window's parameter files: saving the presets and reading them back.

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <exception>
#include <string>
#include <vector>

#include "engine/parameters/parameter_file.h"
#include "ui/parameters/parameters_window.h"

namespace gr {

// Moves the style names and slider presets between the window and a parameter file. Saving takes
// names from the style list and values from StylePresets_. Loading goes through readParameterFile,
// which updates the presets first, then the list entries, and ends in FormActivate. Cancelling
// either dialog leaves presets and list alone.
void TForm4::Saveparameters1Click() {
    SaveDialog1->selectFile(QString::fromLatin1(kParameterFileDefaultName));
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QString chosen = SaveDialog1->selectedFiles().value(0);
    if (chosen.isEmpty()) return;
    const std::string path = withParameterFileExtension(QFile::encodeName(chosen).toStdString());
    std::vector<std::string> names;
    names.reserve(kParameterFileWrittenBlocks);
    for (int k = 0; k < kParameterFileWrittenBlocks; ++k)
        names.push_back(ComboBox1->itemText(k).toStdString());
    // An exception must not escape a handler into Qt's event loop, so a failed write ends here as
    // a message.
    try {
        writeParameterFile(path, names, StylePresets_);
    } catch (const std::exception& e) {
        showMessage(failureMessage(language_, e));
    }
}

void TForm4::Loadparameters1Click() {
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QString chosen = OpenDialog1->selectedFiles().value(0);
    if (chosen.isEmpty()) return;
    if (!QFileInfo::exists(chosen)) {
        showMessage(caption(language_, "Message.FileNotFound"));
        return;
    }
    // The result can be dropped, since readParameterFile shows the failure itself.
    readParameterFile(chosen);
}

bool TForm4::readParameterFile(const QString& path) {
    // Inside the class the plain name would find this method, so gr:: is needed to reach the
    // namespace function.
    const ParameterFileContents contents = gr::readParameterFile(QFile::encodeName(path).toStdString());
    std::vector<std::string> names;
    names.reserve(kStyleCount);
    for (int k = 0; k < kStyleCount; ++k)
        names.push_back(ComboBox1->itemText(k).toStdString());
    // names goes in with the current entries; a result of 3 means entries 0 to 2 are rewritten
    // from it and the rest stay.
    const int replaced = applyParameterFile(contents, names, StylePresets_);
    for (int k = 0; k < replaced; ++k)
        replaceStyleEntry(k, QString::fromStdString(names[static_cast<std::size_t>(k)]));
    // What was read before a fault stays applied; the message follows, then the activation step that
    // reselects a style when the selected entry was replaced.
    if (contents.failure) showMessage(failureMessage(language_, *contents.failure));
    FormActivate();
    return !contents.failure;
}

}  // namespace gr
