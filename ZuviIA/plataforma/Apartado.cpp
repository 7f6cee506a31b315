#include "plataforma/Apartado.h"

#include <QCalendar>
#include <QFileInfo>

namespace Apartado {

QString nombre(const QString& archivo, const QDateTime& ahora)
{
    const QString base = archivo + QStringLiteral(".ilegible-")
                         + ahora.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"),
                                                        QCalendar(QCalendar::System::Gregorian));
    QString nombre = base;
    for (int n = 2; QFileInfo(nombre).exists() || QFileInfo(nombre).isSymLink(); ++n)
        nombre = base + QLatin1Char('-') + QString::number(n);
    return nombre;
}

}
