#include "assistant/TextosTurno.h"
#include "core/Texto.h"

#include <QTest>

using namespace TextosTurno;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<Trabajo>)
Q_DECLARE_METATYPE(QList<Trabajo>)

class TestTextosTurno : public QObject {
    Q_OBJECT

private slots:
    // Every exit code against an empty or written reply, with or without
    // error text. A written reply is never touched.
    // The activity line while the agent retries, from Claude Code's notice
    // (status and category) or a chunk of Codex's standard error.
    void reintento_data()
    {
        QTest::addColumn<AgenteCLI>("agente");
        QTest::addColumn<std::optional<int>>("estado");
        QTest::addColumn<QString>("causa");
        QTest::addColumn<QString>("frase");
        const QString sinRed = QStringLiteral("Sin conexión con el servicio de %1; reintentando…");
        const QString sesion = QStringLiteral("%1 no acepta la sesión iniciada; reintentando…");
        const QString saturado = QStringLiteral("El servicio de %1 está saturado; reintentando…");
        const std::optional<int> nada;
        QTest::newRow("Claude sin respuesta") << AgenteCLI::claude << nada << "unknown" << sinRed.arg("Claude");
        const QString falla = QStringLiteral("El servicio de %1 tuvo una falla; reintentando…");
        QTest::newRow("Claude 500") << AgenteCLI::claude << std::optional(500) << "server_error" << falla.arg("Claude");
        QTest::newRow("Codex 503") << AgenteCLI::codex << nada
                                   << "Reconnecting... 1/5 (unexpected status 503 Service Unavailable: x)"
                                   << falla.arg("Codex");
        QTest::newRow("Claude 401") << AgenteCLI::claude << std::optional(401) << "unknown" << sesion.arg("Claude");
        QTest::newRow("Claude autenticación")
            << AgenteCLI::claude << nada << "authentication_failed" << sesion.arg("Claude");
        QTest::newRow("Claude 529") << AgenteCLI::claude << std::optional(529) << "overloaded"
                                    << saturado.arg("Claude");
        QTest::newRow("Codex sin red")
            << AgenteCLI::codex << nada
            << "Reconnecting... 1/5 (stream disconnected before completion: error sending request for url (x))\n"
            << sinRed.arg("Codex");
        QTest::newRow("Codex sin sesión")
            << AgenteCLI::codex << nada << "Reconnecting... 2/5 (unexpected status 401 Unauthorized: {\n"
            << sesion.arg("Codex");
        QTest::newRow("Codex saturado")
            << AgenteCLI::codex << nada
            << "Reconnecting... 3/5 (We're currently experiencing high demand, which may cause temporary errors.)"
            << saturado.arg("Codex");
        QTest::newRow("Codex trabajando") << AgenteCLI::codex << nada << "exec\nls in /tmp\n succeeded in 3ms:"
                                          << "";
        const QString limite = QStringLiteral("%1 llegó al límite de uso; reintentando…");
        QTest::newRow("Claude 429") << AgenteCLI::claude << std::optional(429) << "rate_limit" << limite.arg("Claude");
        QTest::newRow("Codex 429")
            << AgenteCLI::codex << nada
            << "Reconnecting... 1/5 (exceeded retry limit, last status: 429 Too Many Requests, request id: x)"
            << limite.arg("Codex");
        // Its WebSocket refused at the handshake, Codex says why once,
        // seconds before its own retries over HTTPS end.
        QTest::newRow("Codex, WebSocket rechazado")
            << AgenteCLI::codex << nada
            << "2026-12-13T10:00:06.512Z WARN codex_core::client: Falling back from WebSockets to HTTPS transport. "
               "unexpected status 401 Unauthorized: Incorrect API key provided: sk-otr****otra."
            << sesion.arg("Codex");
        QTest::newRow("Codex 403 de un modelo")
            << AgenteCLI::codex << nada
            << "Reconnecting... 1/5 (unexpected status 403 Forbidden: {\"error\":{\"code\":\"model_not_found\"}})"
            << falla.arg("Codex");
    }
    void reintento()
    {
        QFETCH(AgenteCLI, agente);
        QFETCH(std::optional<int>, estado);
        QFETCH(QString, causa);
        QFETCH(QString, frase);
        const auto porque = agente == AgenteCLI::claude ? std::optional(reintentoClaude(estado, causa))
                                                        : reintentoCodex(causa);
        QCOMPARE(porque ? reintentando(agente, *porque) : QString(), frase);
    }

    // Claude Code announces each retry with its count: the line says which
    // one, and never a count it did not give.
    void reintentoContado_data()
    {
        QTest::addColumn<int>("intento");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QString>("frase");
        const QString limite = QStringLiteral("Claude llegó al límite de uso; ");
        QTest::newRow("primero") << 1 << 10 << limite + "reintento 1 de 10…";
        QTest::newRow("segundo") << 2 << 10 << limite + "reintento 2 de 10…";
        QTest::newRow("sin cuenta") << 0 << 0 << limite + "reintentando…";
        QTest::newRow("más que el máximo") << 11 << 10 << limite + "reintentando…";
    }
    void reintentoContado()
    {
        QFETCH(int, intento);
        QFETCH(int, maximo);
        QTEST(reintentando(AgenteCLI::claude, Reintento::limite, Cuenta{intento, maximo}), "frase");
    }

    void finDeTurno_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<bool>("interrumpido");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("texto"); // "" = the reply stays as it is

        const std::optional<QString> ninguno;
        const struct {
            int codigo;
            const char* nombre;
            std::optional<QString> error;
            QString sinError;
        } codigos[] = {
            {0, "resultado", ninguno, "No hubo respuesta (código 0)."},
            {-1, "lanzamiento", QStringLiteral("No such file or directory"), ""},
            {-2, "vigilancia", TextosTurno::sinSenales(), ""},
            {15, "cancelado", ninguno, "Detenido."},
            {2, "otro", ninguno, "No hubo respuesta (código 2)."},
        };
        for (const auto& c : codigos) {
            const QString base = QString::fromLatin1(c.nombre);
            QTest::newRow(qPrintable(base + " con respuesta")) << c.codigo << false << "Hecho." << c.error << "aviso"
                                                               << "";
            QTest::newRow(qPrintable(base + " con respuesta y errores")) << c.codigo << false << " ok " << c.error << ""
                                                                         << "";
            const QString conError = c.codigo == 15 ? QStringLiteral("Detenido.")
                                                    : QStringLiteral("No hubo respuesta:\n")
                                                          + c.error.value_or(errorDesconocido(AgenteCLI::claude));
            QTest::newRow(qPrintable(base + " vacía con errores")) << c.codigo << false << " \n"
                                                                   << c.error << "  fallo: token\n"
                                                                   << conError;
            if (!c.error)
                QTest::newRow(qPrintable(base + " vacía sin errores"))
                    << c.codigo << false << "" << c.error << "" << c.sinError;
        }
        QTest::newRow("interrumpido vacío") << 0 << true << "" << ninguno << "algo"
                                            << "Detenido.";
        QTest::newRow("interrumpido por vigilancia")
            << -2 << true << "" << std::optional(TextosTurno::sinSenales()) << ""
            << "Detenido.";
        QTest::newRow("interrumpido con texto") << 0 << true << "Ya casi" << ninguno << ""
                                                << "";
        QTest::newRow("error dado vacío gana a errores")
            << 3 << false << "" << std::optional(QString(" ")) << "no se usa"
            << "No hubo respuesta (código 3).";
        QTest::newRow("código negativo") << -9 << false << "" << ninguno << ""
                                         << "No hubo respuesta (código -9).";
        QTest::newRow("rechazo conocido en errores")
            << 1 << false << "" << ninguno << "Error: Invalid API key · Please run /login\n"
            << "No hubo respuesta:\nClaude no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.";
        // An error no row knows reads as one Spanish sentence, never its text.
        QTest::newRow("desconocido") << 1 << false << "" << ninguno
                                     << QString("Error: " + QString(400, 'b') + "\n  at x.js:1")
                                     << QStringLiteral("No hubo respuesta:\n") + errorDesconocido(AgenteCLI::claude);
    }

    void finDeTurno()
    {
        QFETCH(int, codigo);
        QFETCH(bool, interrumpido);
        QFETCH(QString, respuesta);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, errores);
        QFETCH(QString, texto);
        QCOMPARE(respuestaVacia(respuesta, codigo, interrumpido, error, errores, AgenteCLI::claude).value_or(QString()),
                 texto);
    }

    void respuestaCortada_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<bool>("interrumpido");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("texto"); // "" = nothing follows the reply
        const std::optional<QString> ninguno;
        QTest::newRow("terminada") << 0 << false << ninguno << "aviso"
                                   << "";
        QTest::newRow("detenida") << 15 << false << ninguno << ""
                                  << "Detenido.";
        QTest::newRow("interrumpida") << 0 << true << ninguno << ""
                                      << "Detenido.";
        QTest::newRow("interrumpida con error") << 3 << true << ninguno << "boom"
                                                << "Detenido.";
        QTest::newRow("muerta")
            << 9 << false << ninguno << ""
            << "La respuesta quedó a medias: Claude se cerró de golpe (código 9). Vuelve a pedírselo.";
        QTest::newRow("muerta con su error") << 9 << false << ninguno << "Traceback:\nError: boom\n  at x.js:1"
                                             << "La respuesta quedó a medias:\n" + errorDesconocido(AgenteCLI::claude);
        QTest::newRow("muerta sin sesión")
            << 1 << false << ninguno << "Error: Invalid API key · Please run /login\n"
            << "La respuesta quedó a medias:\nClaude no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.";
        QTest::newRow("vigilancia") << -2 << false << std::optional(TextosTurno::sinSenales()) << ""
                                    << QString(QStringLiteral("La respuesta quedó a medias:\n")
                                               + TextosTurno::sinSenales());
    }

    void respuestaCortada()
    {
        QFETCH(int, codigo);
        QFETCH(bool, interrumpido);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, errores);
        QFETCH(QString, texto);
        QCOMPARE(
            TextosTurno::respuestaCortada(codigo, interrumpido, error, errores, AgenteCLI::claude).value_or(QString()),
            texto);
    }

    // Known agent refusals and what the user reads instead.
    void explicarError_data()
    {
        QTest::addColumn<AgenteCLI>("agente");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("frase"); // "" = not known
        const QString sesion = QStringLiteral(
            " no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.");
        const QString clave = QStringLiteral(
            " no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.");
        const QString red = QStringLiteral(
            " no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.");
        QTest::newRow("Claude sin sesión") << AgenteCLI::claude << "Not logged in · Please run /login"
                                           << "Claude" + sesion;
        QTest::newRow("Claude clave inválida") << AgenteCLI::claude << "Invalid API key · Please run /login"
                                               << "Claude" + clave;
        QTest::newRow("root")
            << AgenteCLI::claude
            << "--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons"
            << raizSinControlTotal();
        QTest::newRow("Codex sin clave") << AgenteCLI::codex << "Missing environment variable: `OPENAI_API_KEY`."
                                         << "Codex" + clave;
        QTest::newRow("Codex sin sesión") << AgenteCLI::codex << "Not logged in. Run `codex login`."
                                          << "Codex" + sesion;
        QTest::newRow("Codex no autorizado") << AgenteCLI::codex << "ERROR: unexpected status 401 Unauthorized: {}"
                                             << "Codex" + sesion;
        QTest::newRow("Codex sin red") << AgenteCLI::codex << "waiting for network..."
                                       << "Codex" + red;
        QTest::newRow("Claude sin conexión")
            << AgenteCLI::claude << "API Error: Unable to connect to API (ECONNREFUSED)"
            << "Claude" + red;
        QTest::newRow("sesión que no está en la carpeta")
            << AgenteCLI::claude << "No conversation found with session ID: 5f3c"
            << "Claude no encontró la conversación guardada en la carpeta del proyecto. Vuelve a escribir y empezará una nueva.";
        // What Claude Code and Codex write when an instruction, the
        // account or the service fails.
        const QString larga = QStringLiteral("La instrucción o la conversación es demasiado larga para ");
        const QString acorta = QStringLiteral(". Acorta la instrucción o empieza un proyecto nuevo.");
        QTest::newRow("Claude instrucción larga")
            << AgenteCLI::claude << "Prompt is too long" << larga + "Claude" + acorta;
        QTest::newRow("Claude contexto lleno en la API")
            << AgenteCLI::claude
            << R"(API Error: 400 {"type":"error","error":{"type":"invalid_request_error","message":"prompt is too long: 203052 tokens > 200000 maximum"}})"
            << larga + "Claude" + acorta;
        QTest::newRow("Codex instrucción larga")
            << AgenteCLI::codex
            << R"(Error: turn/start failed: Input exceeds the maximum length of 1048576 characters. (code -32602), data: {"input_error_code":"input_too_large"})"
            << larga + "Codex" + acorta;
        QTest::newRow("Codex contexto lleno")
            << AgenteCLI::codex << "stream error: context_length_exceeded" << larga + "Codex" + acorta;
        QTest::newRow("Claude sin saldo") << AgenteCLI::claude << "Credit balance is too low"
                                          << "Claude no tiene saldo en la cuenta. Recárgala o inicia sesión con otra "
                                             "cuenta desde Ajustes → Configuración.";
        QTest::newRow("Codex sin cuota")
            << AgenteCLI::codex << "ERROR: Quota exceeded. Check your plan and billing details."
            << "Codex no tiene saldo en la cuenta. Recárgala o inicia sesión con otra cuenta desde Ajustes → Configuración.";
        const QString limite = QStringLiteral(
            " llegó al límite de uso de tu cuenta. Espera a que se renueve o cambia de "
            "agente en Ajustes.");
        QTest::newRow("Claude límite de uso") << AgenteCLI::claude << "Claude AI usage limit reached|1765555200"
                                              << "Claude" + limite;
        QTest::newRow("Claude límite de 5 horas") << AgenteCLI::claude << "5-hour limit reached ∙ resets 3pm"
                                                  << "Claude" + limite;
        QTest::newRow("Codex límite de uso")
            << AgenteCLI::codex << "You've hit your usage limit. Upgrade to Pro or try again in 2 days."
            << "Codex" + limite;
        QTest::newRow("Claude saturado")
            << AgenteCLI::claude
            << R"(API Error: 529 {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"
            << "El servicio de Claude está saturado en este momento. Vuelve a intentarlo en unos minutos.";
        QTest::newRow("Claude falla del servicio")
            << AgenteCLI::claude
            << R"(API Error: 500 {"type":"error","error":{"type":"api_error","message":"Internal server error"}})"
            << "El servicio de Claude tuvo una falla. Vuelve a intentarlo en unos minutos.";
        QTest::newRow("Claude sesión vencida")
            << AgenteCLI::claude << "OAuth token has expired. Please obtain a new token or refresh your existing token."
            << "Claude" + sesion;
        QTest::newRow("Codex modelo sin acceso")
            << AgenteCLI::codex << "The model `gpt-9` does not exist or you do not have access to it."
            << "Codex no puede usar el modelo elegido con tu cuenta. Elige otro en Ajustes → Inteligencia artificial.";
        QTest::newRow("Claude tiempo agotado") << AgenteCLI::claude << "API Error: Request timed out."
                                               << "Claude" + red;
        QTest::newRow("carpeta que ya no está")
            << AgenteCLI::claude << R"(Path "/home/ana/Zuvi IA/Web Ñandú" does not exist)"
            << "La carpeta «/home/ana/Zuvi IA/Web Ñandú» ya no existe: elige otra en el proyecto.";
        QTest::newRow("desconocido") << AgenteCLI::claude << "Something odd"
                                     << "";
        QTest::newRow("vacío") << AgenteCLI::codex << ""
                               << "";
    }

    void explicarError()
    {
        QFETCH(AgenteCLI, agente);
        QFETCH(QString, texto);
        QTEST(TextosTurno::explicarError(texto, agente).value_or(QString()), "frase");
    }

    // Any other error reaches the user as one Spanish sentence: its raw
    // text (English, JSON) only in the log.
    void errorDelAgente()
    {
        QCOMPARE(TextosTurno::errorDelAgente(" Something odd\n", AgenteCLI::codex),
                 QStringLiteral("Codex tuvo un error que no reconozco. Vuelve a intentarlo; el detalle quedó en el "
                                "registro de Zuvi IA."));
        QCOMPARE(TextosTurno::errorDelAgente(R"(API Error: 400 {"type":"error","error":{"type":"x","message":"y"}})",
                                             AgenteCLI::claude),
                 errorDesconocido(AgenteCLI::claude));
        QCOMPARE(TextosTurno::errorDelAgente("Prompt is too long", AgenteCLI::claude),
                 *TextosTurno::explicarError("Prompt is too long", AgenteCLI::claude));
        QVERIFY(TextosTurno::esCarpetaPerdida(TextosTurno::carpetaPerdida("/p/«raro»")));
        QVERIFY(!TextosTurno::esCarpetaPerdida("La carpeta «/p» no existe"));
    }

    void instruccionLarga_data()
    {
        QTest::addColumn<QString>("caracter");
        QTest::addColumn<qsizetype>("largo");
        QTest::addColumn<QString>("frase"); // "" = it fits
        const QString emoji = QStringLiteral("😀");
        const auto frase = [](const char* tiene) {
            return QStringLiteral("La instrucción es demasiado larga: puede tener hasta 100.000 caracteres y esta "
                                  "tiene %1. Acórtala o divídela en partes.")
                .arg(QString::fromUtf8(tiene));
        };
        QTest::newRow("corta") << "á" << qsizetype(12) << "";
        QTest::newRow("justo al límite") << "á" << TextosTurno::largoMaximoInstruccion << "";
        QTest::newRow("un carácter más") << "á" << TextosTurno::largoMaximoInstruccion + 1 << frase("100.001");
        QTest::newRow("un mega") << "á" << qsizetype(1 << 20) << frase("1.048.576");
        // Two UTF-16 units each, one character each.
        QTest::newRow("emojis, la mitad y uno") << emoji << qsizetype(50001) << "";
        QTest::newRow("emojis justo al límite") << emoji << TextosTurno::largoMaximoInstruccion << "";
        QTest::newRow("emojis, uno más") << emoji << TextosTurno::largoMaximoInstruccion + 1 << frase("100.001");
        // A family is one character to whoever reads it, though it takes
        // seven code points.
        const QString familia = QStringLiteral("👨‍👩‍👧‍👦");
        QTest::newRow("familias") << familia << qsizetype(20001) << "";
        QTest::newRow("familias, una más") << familia << TextosTurno::largoMaximoInstruccion + 1 << frase("100.001");
        QTest::newRow("acentos combinados")
            << QStringLiteral("a\u0301") << TextosTurno::largoMaximoInstruccion + 1 << frase("100.001");
        // A half of a pair alone is still one character.
        QTest::newRow("mitades sueltas") << QString(QChar(0xD83D)) << TextosTurno::largoMaximoInstruccion + 1
                                         << frase("100.001");
    }

    void instruccionLarga()
    {
        QFETCH(QString, caracter);
        QFETCH(qsizetype, largo);
        QTEST(TextosTurno::instruccionLarga(caracter.repeated(largo)).value_or(QString()), "frase");
    }

    void ultimoAviso_data()
    {
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("texto");
        const QString frase = QStringLiteral("El agente dejó de responder.");
        QTest::newRow("sin errores") << "" << frase;
        QTest::newRow("solo blancos") << " \n\n" << frase;
        QTest::newRow("última línea") << "uno\n  dos  \n\n" << frase + "\n" + errorDesconocido(AgenteCLI::claude);
        QTest::newRow("última línea conocida") << "Not logged in · Please run /login\n"
                                               << frase
                                                      + "\nClaude no tiene una sesión iniciada. Inicia sesión desde "
                                                        "Ajustes → Configuración.";
        // Codex ends its retry line with the JSON body of the refusal.
        QTest::newRow("razón en varias líneas")
            << "Reconnecting... 5/5 (unexpected status 401 Unauthorized: {\n  \"error\": {\n    \"message\": "
               "\"Missing bearer or basic authentication in header\"\n  }\n})\n"
            << frase + "\nClaude no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.";
    }

    // What a failed turn reads, from the standard error the agents write:
    // Codex echoes the whole prompt there before its own lines, and none of
    // it may reach the user.
    void explicarFalla_data()
    {
        QTest::addColumn<AgenteCLI>("agente");
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("frase"); // "" = the agent wrote no error line
        const QString eco = QStringLiteral(
            "OpenAI Codex v0.171.0 (research preview)\n--------\nworkdir: /home/ana/proyecto\n--------\nuser\n"
            "Contexto: el proyecto usa usage limit y overloaded en su código.\n\nInstrucción del usuario: Prueba\n");
        const QString sesion = QStringLiteral(
            "Codex no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.");
        const QString clave = QStringLiteral(
            "Codex no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.");
        const QString red = QStringLiteral(
            "Codex no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.");
        const QString saturado = QStringLiteral(
            "El servicio de Codex está saturado en este momento. Vuelve a intentarlo en unos minutos.");
        const QString falla = QStringLiteral(
            "El servicio de Codex tuvo una falla. Vuelve a intentarlo en unos minutos.");
        const QString limite = QStringLiteral(
            "Codex llegó al límite de uso de tu cuenta. Espera a que se renueve o cambia de agente en Ajustes.");
        const QString saldo = QStringLiteral(
            "Codex no tiene saldo en la cuenta. Recárgala o inicia sesión con otra cuenta desde Ajustes → Configuración.");
        const auto codex = AgenteCLI::codex;
        QTest::newRow("solo el eco") << codex << eco << "";
        QTest::newRow("401") << codex
                             << eco
                                    + "ERROR: unexpected status 401 Unauthorized: {\n  \"error\": {\n    \"message\": "
                                      "\"Missing bearer or basic authentication in header\"\n  }\n}\n"
                             << sesion;
        QTest::newRow("clave equivocada") << codex
                                          << eco
                                                 + "ERROR: unexpected status 401 Unauthorized: Incorrect API key "
                                                   "provided: sk-xx. You can find your API key at "
                                                   "https://platform.openai.com/account/api-keys.\n"
                                          << clave;
        QTest::newRow("403") << codex << eco + "ERROR: unexpected status 403 Forbidden: {}\n" << sesion;
        QTest::newRow("429") << codex << eco + "ERROR: exceeded retry limit, last status: 429 Too Many Requests\n"
                             << limite;
        QTest::newRow("cuota") << codex << eco + "ERROR: Quota exceeded. Check your plan and billing details.\n"
                               << saldo;
        QTest::newRow("500 con mucha demanda")
            << codex
            << eco
                   + "ERROR: Reconnecting... 2/5\nERROR: We're currently experiencing high demand, which may "
                     "cause temporary errors.\n"
            << saturado;
        QTest::newRow("503") << codex << eco + "ERROR: unexpected status 503 Service Unavailable: upstream\n" << falla;
        QTest::newRow("conexión cortada")
            << codex << eco + "ERROR: stream disconnected before completion: error decoding response body\n"
            << red;
        QTest::newRow("sin red") << codex
                                 << eco
                                        + "ERROR: Reconnecting... 1/5 (stream disconnected before completion: "
                                          "error sending request for url (https://api.openai.com/v1/responses))\n"
                                 << red;
        QTest::newRow("desconocido") << codex << eco + "ERROR: turn aborted: disk full\n"
                                     << errorDesconocido(AgenteCLI::codex);
        // The last error line of codex 0.171.0 against each refusal of its service.
        const QString url = QStringLiteral(", url: http://127.0.0.1:40753/v1/responses\n");
        QTest::newRow("codex: clave rechazada")
            << codex
            << eco
                   + "ERROR: Reconnecting... 5/5\nERROR: unexpected status 401 Unauthorized: Incorrect API key "
                     "provided: sk-pru****ueba. You can find your API key at "
                     "https://platform.openai.com/account/api-keys."
                   + url
            << clave;
        QTest::newRow("codex: 403") << codex
                                    << eco
                                           + "ERROR: unexpected status 403 Forbidden: Country, region, or "
                                             "territory not supported"
                                           + url
                                    << sesion;
        QTest::newRow("codex: 500") << codex
                                    << eco
                                           + "ERROR: Reconnecting... 5/5\nERROR: We\u2019re currently "
                                             "experiencing high demand, which may cause temporary errors.\n"
                                    << saturado;
        QTest::newRow("codex: 503") << codex
                                    << eco
                                           + "ERROR: unexpected status 503 Service Unavailable: The engine is "
                                             "currently overloaded, please try again later."
                                           + url
                                    << saturado;
        QTest::newRow("codex: error del servidor")
            << codex
            << eco
                   + "ERROR: {\"error\": {\"message\": \"The server had an error while processing your "
                     "request. Sorry about that!\", \"type\": \"server_error\", \"param\": null, \"code\": null}}\n"
            << falla;
        QTest::newRow("codex: conexión cortada")
            << codex
            << eco
                   + "ERROR: Reconnecting... 5/5\nERROR: stream disconnected before completion: stream closed "
                     "before response.completed\n"
            << red;
        QTest::newRow("codex: sin red") << codex << eco + "ERROR: Reconnecting... waiting for network\n" << red;
        // The result line of claude 2.1.197 after its retries.
        const auto claude = AgenteCLI::claude;
        const QString gateway = QStringLiteral(
            " This is a server-side issue, usually temporary — try again in a moment. "
            "If it persists, check your inference gateway (127.0.0.1:35645).");
        QTest::newRow("claude: clave rechazada")
            << claude << "Invalid API key · Fix external API key"
            << "Claude no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.";
        QTest::newRow("claude: 403")
            << claude
            << "Failed to authenticate. API Error: 403 Your API key does not have permission to use the "
               "specified resource."
            << "Claude no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.";
        QTest::newRow("claude: 429")
            << claude
            << "API Error: Request rejected (429) · Number of requests has exceeded your rate limit. Please try "
               "again later or contact sales at https://www.anthropic.com/contact-sales to discuss your options "
               "for a rate limit increase."
            << "Claude llegó al límite de uso de tu cuenta. Espera a que se renueve o cambia de agente en Ajustes.";
        QTest::newRow("claude: saldo")
            << claude << "Credit balance is too low"
            << "Claude no tiene saldo en la cuenta. Recárgala o inicia sesión con otra cuenta "
               "desde Ajustes → Configuración.";
        QTest::newRow("claude: 500") << claude << "API Error: 500 Internal server error." + gateway
                                     << "El servicio de Claude tuvo una falla. Vuelve a intentarlo en unos minutos.";
        QTest::newRow("claude: 503") << claude << "API Error: 503 Service Unavailable." + gateway
                                     << "El servicio de Claude tuvo una falla. Vuelve a intentarlo en unos minutos.";
        QTest::newRow("claude: 529")
            << claude << "API Error: 529 Overloaded." + gateway
            << "El servicio de Claude está saturado en este momento. Vuelve a intentarlo en unos minutos.";
        QTest::newRow("claude: conexión cortada")
            << claude
            << "API Error: API returned an empty or malformed response (HTTP 200) — check for a proxy or "
               "gateway intercepting the request"
            << "Claude no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.";
        QTest::newRow("claude: sin red")
            << claude << "API Error: Unable to connect to API (ConnectionRefused)"
            << "Claude no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.";
        QTest::newRow("Claude 429 en inglés")
            << AgenteCLI::claude
            << "API Error: Request rejected (429) · Number of requests has exceeded your rate limit\n"
            << "Claude llegó al límite de uso de tu cuenta. Espera a que se renueve o cambia de agente en Ajustes.";
        QTest::newRow("Claude conexión cortada")
            << AgenteCLI::claude << "API Error: socket hang up\n"
            << "Claude no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.";
    }

    void explicarFalla()
    {
        QFETCH(AgenteCLI, agente);
        QFETCH(QString, errores);
        QTEST(TextosTurno::explicarFalla(errores, agente).value_or(QString()), "frase");
    }

    void ultimoAviso()
    {
        QFETCH(QString, errores);
        QTEST(TextosTurno::sinSenales(errores, AgenteCLI::claude), "texto");
    }

    void sinLlamada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("oye zuvi") << "Oye Zuvi, qué hora es."
                                  << "Qué hora es.";
        QTest::newRow("el nombre solo") << "zuvi abre el informe"
                                        << "Abre el informe";
        QTest::newRow("zuvi ia") << "Hola Zuvi IA: revisa las pruebas"
                                 << "Revisa las pruebas";
        QTest::newRow("como lo oye el reconocedor") << "oye subi crea un archivo"
                                                    << "Crea un archivo";
        QTest::newRow("subí sin saludo es una palabra") << "Subí el archivo"
                                                        << "Subí el archivo";
        QTest::newRow("un saludo sin el nombre") << "Hola, revisa esto"
                                                 << "Hola, revisa esto";
        QTest::newRow("solo la llamada") << "Oye Zuvi"
                                         << "Oye Zuvi";
        QTest::newRow("el nombre más adelante") << "Dile a Zuvi que pare"
                                                << "Dile a Zuvi que pare";
    }

    void sinLlamada()
    {
        QFETCH(QString, texto);
        QTEST(TextosTurno::sinLlamada(texto), "titulo");
        QTEST(TextosTurno::titulo(texto), "titulo");
    }

    void textosFijos()
    {
        QCOMPARE(noInstalado(AgenteCLI::claude),
                 QStringLiteral("Claude no está instalado. Ábrelo desde Ajustes → Configuración."));
        QCOMPARE(noInstalado(AgenteCLI::codex),
                 QStringLiteral("Codex no está instalado. Ábrelo desde Ajustes → Configuración."));
        QCOMPARE(sinCodex(), QStringLiteral("Codex no está instalado: se usa Claude"));
        QCOMPARE(titulo(QStringLiteral("Haz 👋🏽") + QString(60, 'x')),
                 QStringLiteral("Haz 👋🏽") + QString(43, 'x'));
        const QString cien = QString(100, 'p');
        QCOMPARE(tituloFondo(cien), QString(60, 'p'));
        QCOMPARE(pasaAFondo(QStringLiteral("100% %2 ") + cien, 2),
                 QStringLiteral("Claude: «100% %2 ") + QString(22, 'p')
                     + QStringLiteral("» pasa a segundo plano (2 en fondo)"));
        QCOMPARE(terminoEnFondo(cien),
                 QStringLiteral("Claude: terminó en segundo plano «") + QString(30, 'p') + QStringLiteral("»"));
    }

    void resumen_data()
    {
        QTest::addColumn<std::optional<Trabajo>>("enCurso");
        QTest::addColumn<QList<Trabajo>>("fondo");
        QTest::addColumn<QString>("texto");

        const Trabajo informe{QStringLiteral("Haz un informe"), QStringLiteral("Ejecutando un comando…")};
        const Trabajo web{QStringLiteral("Crea la web"), QStringLiteral("Buscando en internet…")};
        QTest::newRow("nada") << std::optional<Trabajo>() << QList<Trabajo>{} << "No estoy haciendo nada ahora.";
        QTest::newRow("turno y fondo")
            << std::optional(informe) << QList<Trabajo>{web}
            << "Estoy con: Haz un informe, ahora ejecutando un comando. En segundo plano: Crea la web, buscando en "
               "internet.";
        QTest::newRow("sin actividades") << std::optional(Trabajo{QString(70, 'x'), {}})
                                         << QList<Trabajo>{{QStringLiteral("Uno"), {}},
                                                           {QStringLiteral("Dos"), QStringLiteral("Pensando…")}}
                                         << QStringLiteral("Estoy con: ") + QString(60, 'x')
                                                + QStringLiteral(
                                                    ". En segundo plano: Uno. En segundo plano: Dos, pensando.");
        QTest::newRow("solo fondo") << std::optional<Trabajo>() << QList<Trabajo>{web}
                                    << "En segundo plano: Crea la web, buscando en internet.";
    }

    void resumen()
    {
        QFETCH(std::optional<Trabajo>, enCurso);
        QFETCH(QList<Trabajo>, fondo);
        QTEST(TextosTurno::resumen(enCurso, fondo), "texto");
    }
};

QTEST_GUILESS_MAIN(TestTextosTurno)
#include "TestTextosTurno.moc"
