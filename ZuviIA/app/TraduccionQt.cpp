#include "app/TraduccionQt.h"

#include "core/Registro.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace TraduccionQt {

namespace {

// Qt's Spanish translation spells the modifiers out ("Control+Mayúsculas+P")
// where every other menu of the desktop abbreviates them.
class Teclas : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* contexto, const char* fuente, const char*, int) const override
    {
        return qstrcmp(contexto, "QShortcut") == 0 ? tecla(QString::fromUtf8(fuente)) : QString();
    }
};

}

QString tecla(const QString& nombreQt)
{
    static const QHash<QString, QString> nombres{
        {QStringLiteral("Ctrl"), QStringLiteral("Ctrl")},     {QStringLiteral("Shift"), QStringLiteral("Mayús")},
        {QStringLiteral("Alt"), QStringLiteral("Alt")},       {QStringLiteral("Meta"), QStringLiteral("Super")},
        {QStringLiteral("Return"), QStringLiteral("Intro")},  {QStringLiteral("Enter"), QStringLiteral("Intro")},
        {QStringLiteral("Esc"), QStringLiteral("Esc")},       {QStringLiteral("Del"), QStringLiteral("Supr")},
        {QStringLiteral("Space"), QStringLiteral("Espacio")},
    };
    return nombres.value(nombreQt);
}

bool cargar()
{
    // Installed last, asked first.
    auto* teclas = new Teclas(QCoreApplication::instance());
    auto* traductor = new QTranslator(QCoreApplication::instance());
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!traductor->load(QStringLiteral("qtbase_es"), carpeta) || !QCoreApplication::installTranslator(traductor)) {
        Registro::anotar(QStringLiteral("Qt: sin traducción al español en ") + carpeta
                         + QStringLiteral(" (falta el paquete qt6-translations-l10n)"));
        delete traductor;
        QCoreApplication::installTranslator(teclas);
        return false;
    }
    QCoreApplication::installTranslator(teclas);
    return true;
}

}
