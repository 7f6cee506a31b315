#pragma once

#include <QFileDevice>
#include <QJsonParseError>
#include <QProcess>
#include <QString>

// Text helpers for every spoken or typed comparison and every count of
// characters shown to the user.
namespace Texto {

// Spanish folding: NFC, then diacritics and case dropped with the Spanish
// locale (ñ becomes n), keeping only letters and spaces, or letters, digits
// and spaces when conDigitos is true. Any white space becomes one blank.
QString plegar(const QString& texto, bool conDigitos = false);

// User-perceived characters (grapheme clusters), never UTF-16 units.
int longitud(const QString& texto);
QString primeros(const QString& texto, int cuantos);
QString ultimos(const QString& texto, int cuantos);

// What a file, process or JSON failure means, in Spanish: Qt's
// errorString() is English and never reaches a message the user reads (the
// log may keep it).
QString errorEnEspanol(QFileDevice::FileError error);
QString errorEnEspanol(QProcess::ProcessError error);
QString errorEnEspanol(QJsonParseError::ParseError error);

}
