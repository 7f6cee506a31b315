// An application-like process for the orphan tests: an installer over the
// home in $HOME runs one script that leaves a long sleeper behind and
// writes its pid to the file named by the first argument; then it waits
// to be killed.
#include "audio/VozNeural.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reloj.h"
#include "setup/Instalador.h"

#include <QCoreApplication>

namespace {

struct PermisosFijos final : Permisos {
    bool microfono() override { return true; }
    bool reconocimiento() override { return true; }
};

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString home = qEnvironmentVariable("HOME");
    Ajustes ajustes(home + QStringLiteral("/.config/cl.norp.ZuviIA.conf"));
    VozNeural voz(ajustes, Reloj::sistema());
    PermisosFijos permisos;
    Instalador instalador(ajustes, Reloj::sistema(), voz, permisos, home + QStringLiteral("/recursos"), home, {});
    instalador.shellConSalida(
        QStringLiteral("sleep 600 &\necho \"$!\" > \"$1.parte\" && mv \"$1.parte\" \"$1\"\nwait\n"), false,
        {QString::fromLocal8Bit(argv[1])}, std::chrono::minutes(10));
    return app.exec();
}
