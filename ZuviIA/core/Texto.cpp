#include "core/Texto.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace Texto {

QString plegar(const QString& texto, bool conDigitos)
{
    static const QLocale espanol(QLocale::Spanish, QLocale::Spain);
    const QString descompuesto =
        espanol.toLower(texto.normalized(QString::NormalizationForm_C)).normalized(QString::NormalizationForm_D);
    QString sinMarcas;
    sinMarcas.reserve(descompuesto.size());
    for (const char32_t c : descompuesto.toUcs4()) {
        const auto categoria = QChar::category(c);
        if (categoria == QChar::Mark_NonSpacing || categoria == QChar::Mark_SpacingCombining
            || categoria == QChar::Mark_Enclosing)
            continue;
        if (QChar::isSpace(c)) {
            sinMarcas += QLatin1Char(' ');
        } else if (QChar::isLetter(c) || (conDigitos && QChar::isDigit(c))) {
            sinMarcas += QString::fromUcs4(&c, 1);
        }
    }
    return sinMarcas;
}

int longitud(const QString& texto)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, texto);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString primeros(const QString& texto, int cuantos)
{
    if (cuantos <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, texto);
    int n = 0;
    qsizetype corte = 0;
    while (n < cuantos) {
        const qsizetype siguiente = finder.toNextBoundary();
        if (siguiente < 0)
            return texto;
        corte = siguiente;
        ++n;
    }
    return texto.left(corte);
}

QString ultimos(const QString& texto, int cuantos)
{
    if (cuantos <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, texto);
    finder.toEnd();
    int n = 0;
    qsizetype corte = texto.size();
    while (n < cuantos) {
        const qsizetype anterior = finder.toPreviousBoundary();
        if (anterior < 0)
            return texto;
        corte = anterior;
        ++n;
    }
    return texto.mid(corte);
}

QString errorEnEspanol(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::NoError:
        return QStringLiteral("sin error");
    case QFileDevice::ReadError:
        return QStringLiteral("no se pudo leer el archivo");
    case QFileDevice::WriteError:
        return QStringLiteral("no se pudo escribir el archivo");
    case QFileDevice::FatalError:
        return QStringLiteral("el sistema no dejó usar el archivo");
    case QFileDevice::ResourceError:
        return QStringLiteral("no queda espacio o memoria para el archivo");
    case QFileDevice::OpenError:
        return QStringLiteral("no se pudo abrir el archivo");
    case QFileDevice::AbortError:
        return QStringLiteral("se interrumpió el uso del archivo");
    case QFileDevice::TimeOutError:
        return QStringLiteral("el archivo tardó demasiado en responder");
    case QFileDevice::RemoveError:
        return QStringLiteral("no se pudo borrar el archivo");
    case QFileDevice::RenameError:
        return QStringLiteral("no se pudo cambiar el nombre del archivo");
    case QFileDevice::PositionError:
        return QStringLiteral("no se pudo avanzar en el archivo");
    case QFileDevice::ResizeError:
        return QStringLiteral("no se pudo cambiar el tamaño del archivo");
    case QFileDevice::PermissionsError:
        return QStringLiteral("no hay permiso para usar el archivo");
    case QFileDevice::CopyError:
        return QStringLiteral("no se pudo copiar el archivo");
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("no se pudo usar el archivo");
}

QString errorEnEspanol(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("el sistema no dejó arrancar el programa");
    case QProcess::Crashed:
        return QStringLiteral("el programa se cerró de golpe");
    case QProcess::Timedout:
        return QStringLiteral("el programa tardó demasiado en responder");
    case QProcess::WriteError:
        return QStringLiteral("no se pudo escribir al programa");
    case QProcess::ReadError:
        return QStringLiteral("no se pudo leer lo que dijo el programa");
    case QProcess::UnknownError:
        break;
    }
    return QStringLiteral("el programa falló");
}

QString errorEnEspanol(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::NoError:
        return QStringLiteral("sin error");
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("un objeto no se cierra");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("falta «:» tras una clave");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("una lista no se cierra");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("falta «,» entre dos valores");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("hay un valor no válido");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("el texto acaba a mitad de un número");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("hay un número no válido");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("hay un escape no válido en un texto");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("hay un texto con UTF-8 mal formado");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("un texto no se cierra");
    case QJsonParseError::MissingObject:
        return QStringLiteral("falta un objeto donde se esperaba");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("hay demasiados niveles anidados");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("el documento es demasiado grande");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("sobra texto al final");
    }
    return QStringLiteral("el JSON no se pudo leer");
}

}
