#pragma once
// The names the save command works with.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

#include "engine/codecs/picture_file.h"

namespace gr {

// "Graphitorium - " and the opened file's name (extension kept), or "Graphitorium image.jpg" when no
// file has been opened.
inline QString proposedSaveName(const QString& currentFileName) {
    if (currentFileName.isEmpty()) return QStringLiteral("Graphitorium image.jpg");
    return QFile::decodeName(drawingFileName(QFile::encodeName(currentFileName).toStdString()).c_str());
}

// The name a drawing is written under when the save dialog's filter number typeIndex (of
// saveDialogFilters, the writable formats in the table's order) was chosen: the engine's rule,
// withSaveFormatExtension. JPEG's: a name not ending in exactly ".jpg" (case counts) gets ".jpg"
// appended, "sketch.JPG" and "cat.bmp" becoming "sketch.JPG.jpg" and "cat.bmp.jpg".
inline QString withSaveTypeExtension(const QString& name, qsizetype typeIndex) {
    const std::vector<PictureFormat> formats = writablePictureFormats();
    const PictureFormat format = typeIndex > 0 && typeIndex < static_cast<qsizetype>(formats.size())
                                     ? formats[static_cast<std::size_t>(typeIndex)]
                                     : PictureFormat::Jpeg;
    return QFile::decodeName(withSaveFormatExtension(QFile::encodeName(name).toStdString(), format).c_str());
}
inline QString withJpgExtension(const QString& name) {
    return withSaveTypeExtension(name, 0);
}

}  // namespace gr
