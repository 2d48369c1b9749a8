#pragma once
// The names the save command works with.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <iterator>

#include "engine/codecs/picture_file.h"

namespace gr {

// "Graphitorium - " and the opened file's name (extension kept), or "Graphitorium image.jpg" when no
// file has been opened.
inline QString proposedSaveName(const QString& currentFileName) {
    if (currentFileName.isEmpty()) return QStringLiteral("Graphitorium image.jpg");
    return QFile::decodeName(drawingFileName(QFile::encodeName(currentFileName).toStdString()).c_str());
}

// A name that does not end in exactly ".jpg" (case counts) gets ".jpg" appended: "sketch.JPG" and
// "cat.bmp" become "sketch.JPG.jpg" and "cat.bmp.jpg".
inline QString withJpgExtension(const QString& name) {
    return name.endsWith(QStringLiteral(".jpg"), Qt::CaseSensitive) ? name : name + QStringLiteral(".jpg");
}

// The types the save dialog offers, in the order of its filters; JPEG first, the default.
struct SaveType {
    const char* extension;    // appended when the name has none of the type's extensions
    const char* alternative;  // another extension of the type, or nullptr
};
inline constexpr SaveType kSaveTypes[] = {
    {".jpg", nullptr}, {".png", nullptr}, {".tif", ".tiff"}, {".webp", nullptr}, {".bmp", nullptr}};

// The name a drawing is written under when the dialog's filter number typeIndex was chosen: JPEG by
// the rule above; the other types keep a name already ending in one of their extensions (in any
// case, as the writers read it) and otherwise get their extension appended.
inline QString withSaveTypeExtension(const QString& name, qsizetype typeIndex) {
    if (typeIndex <= 0 || typeIndex >= static_cast<qsizetype>(std::size(kSaveTypes)))
        return withJpgExtension(name);
    const SaveType& type = kSaveTypes[typeIndex];
    for (const char* extension : {type.extension, type.alternative}) {
        if (extension != nullptr && name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return name;
    }
    return name + QLatin1String(type.extension);
}

}  // namespace gr
