#pragma once

#include "plataforma/Receptor.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Reloj;

// What one script run in the login shell gave.
struct ResultadoShell {
    bool ok = false;      // exit status 0
    QString salida;       // standard output and error, as they arrived
    QString soloSalida;   // standard output alone (Codex echoes its prompt on the error)
    bool agotado = false; // stopped at its time limit
};

// Time limits of the install steps: at the limit the script's whole
// process group is killed.
struct LimitesInstalador {
    using ms = std::chrono::milliseconds;
    ms agente = std::chrono::minutes(15);
    // A signed-in agent answers in seconds; one that is not keeps
    // retrying in silence, so the test gives up early and says why.
    ms prueba = std::chrono::seconds(30);
    ms sonda = std::chrono::seconds(30);
    ms blender = std::chrono::minutes(30);
    ms voz = std::chrono::minutes(120);
};

// The one way the install steps run a script: in the user's login shell,
// off the GUI thread, its output streamed into the install log they share.
// GUI thread only.
class ShellInstalador : public QObject {
    Q_OBJECT

public:
    using ms = std::chrono::milliseconds;

    ShellInstalador(Reloj& reloj, QString home, QObject* parent = nullptr);
    // Stops every script still running, with all it started, and removes
    // their temporary folders.
    ~ShellInstalador() override;

    const QString& home() const { return home_; }
    Reloj& reloj() const { return reloj_; }

    // Runs one script in the login shell ("-l", "-c"), in the home folder,
    // after the PATH line; `parametros` become $1, $2... With `registrar`
    // its output also streams into `registro`. The script's TMPDIR is a
    // folder of its own, removed when it ends; so is anything the script
    // left running in its process group. `alLanzar` hears the process
    // group of the running script (0 once it ended).
    QFuture<ResultadoShell> correr(const QString& comando, bool registrar, const QStringList& parametros = {},
                                   ms limite = std::chrono::minutes(5),
                                   std::function<void(qint64 grupo)> alLanzar = {});

    // The install log: what the steps said and the scripts printed.
    const QString& registro() const { return registro_; }
    // One line into the log.
    void anotar(const QString& linea);
    // Text as it came, without a line end of its own.
    void agregar(const QString& texto);

    // The steps' jobs that hold the setup's navigation, counted so that one
    // ending never clears another.
    bool trabajando() const { return trabajos_ > 0; }
    void empezarTrabajo();
    void terminarTrabajo();

signals:
    void registroCambiado();
    void trabajandoCambiado();

private:
    struct Ejecucion;
    void cerrar(const std::shared_ptr<Ejecucion>& ej);

    Reloj& reloj_;
    const QString home_;
    QString registro_;
    int trabajos_ = 0;
    std::vector<std::shared_ptr<Ejecucion>> ejecuciones_;
    // Scripts' output and ends reach the runner only through it: a script
    // may outlive it.
    ReceptorPropio<ShellInstalador> receptor_{*this};
};
