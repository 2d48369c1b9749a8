#pragma once
// The names the save command works with.

#include <QFile>
#include <QFileInfo>
#include <QString>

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

}  // namespace gr
