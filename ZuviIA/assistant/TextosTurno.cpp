#include "assistant/TextosTurno.h"

#include "core/Texto.h"
#include "plataforma/TerminosReconocimiento.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QRegularExpression>

namespace TextosTurno {

namespace {

QString nombre(AgenteCLI agente)
{
    return agente == AgenteCLI::codex ? QStringLiteral("Codex") : QStringLiteral("Claude");
}

QString enMinusculasSinPuntos(const QString& actividad) { return actividad.toLower().remove(QStringLiteral("…")); }

}

QString sinSenales(const QString& errores, AgenteCLI agente)
{
    const QString frase = QStringLiteral("El agente dejó de responder.");
    if (const auto falla = explicarFalla(errores, agente))
        return frase + QLatin1Char('\n') + *falla;
    return frase;
}

QString registroSinSenales(AgenteCLI agente)
{
    return nombre(agente) + QStringLiteral(": sin señales por 3 min, cierro el turno");
}

std::optional<QString> explicarError(const QString& texto, AgenteCLI agente)
{
    // Claude Code working in a folder that was removed or moved.
    static const QRegularExpression sinCarpeta(QStringLiteral(R"re(Path "([^"\n]+)" does not exist)re"));
    if (const auto m = sinCarpeta.match(texto); m.hasMatch())
        return carpetaPerdida(m.captured(1));

    enum class Falla { raiz, sesion, clave, red, perdida, larga, saldo, limite, saturado, servicio, modelo };
    // Matched on lower case, anywhere in the text; the first row wins. The
    // texts are what Claude Code and Codex write on their output or their
    // standard error.
    static const struct {
        const char* trozo;
        Falla falla;
    } conocidos[] = {
        {"cannot be used with root/sudo", Falla::raiz},
        {"invalid api key", Falla::clave},
        {"incorrect api key", Falla::clave},
        {"invalid x-api-key", Falla::clave},
        {"missing api key", Falla::clave},
        {"openai_api_key", Falla::clave},
        {"anthropic_api_key", Falla::clave},
        // A model the account may not use comes with a 403 or a 404.
        {"model_not_found", Falla::modelo},
        {"does not exist or you do not have access", Falla::modelo},
        {"does not have access to model", Falla::modelo},
        {"not logged in", Falla::sesion},
        {"failed to authenticate", Falla::sesion},
        {"please run /login", Falla::sesion},
        {"codex login", Falla::sesion},
        {"401 unauthorized", Falla::sesion},
        {"oauth token has expired", Falla::sesion},
        {"authentication_error", Falla::sesion},
        {"403 forbidden", Falla::sesion},
        {"permission_error", Falla::sesion},
        {"prompt is too long", Falla::larga},
        {"input exceeds the maximum length", Falla::larga},
        {"input_too_large", Falla::larga},
        {"context_length_exceeded", Falla::larga},
        {"exceeds the context window", Falla::larga},
        {"credit balance is too low", Falla::saldo},
        {"insufficient_quota", Falla::saldo},
        {"quota exceeded", Falla::saldo},
        {"usage limit", Falla::limite},
        {"usage_limit_reached", Falla::limite},
        {"hit your limit", Falla::limite},
        {"limit reached", Falla::limite},
        {"rate_limit_error", Falla::limite},
        {"429 too many requests", Falla::limite},
        {"request rejected (429)", Falla::limite},
        {"exceeded your rate limit", Falla::limite},
        {"overloaded", Falla::saturado},
        {"high demand", Falla::saturado},
        {"internal server error", Falla::servicio},
        {"service unavailable", Falla::servicio},
        {"500 internal", Falla::servicio},
        {"api_error", Falla::servicio},
        {"the server had an error", Falla::servicio},
        {"waiting for network", Falla::red},
        {"error sending request for url", Falla::red},
        {"api error: connection error", Falla::red},
        {"stream disconnected before completion", Falla::red},
        {"empty or malformed response", Falla::red},
        {"unable to connect to api", Falla::red},
        {"connection error", Falla::red},
        {"connection reset", Falla::red},
        {"econnreset", Falla::red},
        {"econnrefused", Falla::red},
        {"socket hang up", Falla::red},
        {"request timed out", Falla::red},
        {"no conversation found with session id", Falla::perdida},
    };
    const QString minusculas = texto.toLower();
    for (const auto& c : conocidos) {
        if (!minusculas.contains(QLatin1String(c.trozo)))
            continue;
        switch (c.falla) {
        case Falla::raiz:
            return raizSinControlTotal();
        case Falla::sesion:
            return sinSesion(agente);
        case Falla::clave:
            return nombre(agente)
                   + QStringLiteral(
                       " no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → Configuración.");
        case Falla::red:
            return sinConexion(agente);
        case Falla::perdida:
            return nombre(agente)
                   + QStringLiteral(" no encontró la conversación guardada en la carpeta del proyecto. "
                                    "Vuelve a escribir y empezará una nueva.");
        case Falla::larga:
            return QStringLiteral("La instrucción o la conversación es demasiado larga para ") + nombre(agente)
                   + QStringLiteral(". Acorta la instrucción o empieza un proyecto nuevo.");
        case Falla::saldo:
            return sinSaldo(agente);
        case Falla::limite:
            return nombre(agente)
                   + QStringLiteral(" llegó al límite de uso de tu cuenta. Espera a que se renueve o "
                                    "cambia de agente en Ajustes.");
        case Falla::saturado:
            return QStringLiteral("El servicio de ") + nombre(agente)
                   + QStringLiteral(" está saturado en este momento. Vuelve a intentarlo en unos minutos.");
        case Falla::servicio:
            return QStringLiteral("El servicio de ") + nombre(agente)
                   + QStringLiteral(" tuvo una falla. Vuelve a intentarlo en unos minutos.");
        case Falla::modelo:
            return nombre(agente)
                   + QStringLiteral(" no puede usar el modelo elegido con tu cuenta. Elige otro en "
                                    "Ajustes → Inteligencia artificial.");
        }
    }
    return std::nullopt;
}

QString sinSesion(AgenteCLI agente)
{
    return nombre(agente)
           + QStringLiteral(" no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.");
}

QString sinConexion(AgenteCLI agente)
{
    return nombre(agente)
           + QStringLiteral(" no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.");
}

QString sinSaldo(AgenteCLI agente)
{
    return nombre(agente)
           + QStringLiteral(" no tiene saldo en la cuenta. Recárgala o inicia sesión con otra "
                            "cuenta desde Ajustes → Configuración.");
}

std::optional<QString> rechazoClaude(std::optional<int> estado, const QString& causa)
{
    if (causa == QLatin1String("billing_error"))
        return sinSaldo(AgenteCLI::claude);
    if (estado == 401 || estado == 403 || causa == QLatin1String("authentication_failed"))
        return sinSesion(AgenteCLI::claude);
    return std::nullopt;
}

namespace {

bool esLineaDeError(const QString& linea)
{
    static const QRegularExpression propia(
        QStringLiteral(R"re(^(ERROR:|Error:|error:|API Error|Reconnecting\.\.\. \d)|Falling back from WebSockets)re"));
    return propia.match(linea).hasMatch();
}

}

QString avisoDelAgente(const QString& errores, AgenteCLI agente)
{
    const QStringList lineas = errores.split(QLatin1Char('\n'));
    for (qsizetype i = lineas.size() - 1; i >= 0; --i)
        if (esLineaDeError(lineas[i].trimmed()))
            return lineas.mid(i).join(QLatin1Char('\n')).trimmed();
    if (agente == AgenteCLI::claude)
        for (auto it = lineas.rbegin(); it != lineas.rend(); ++it)
            if (!it->trimmed().isEmpty())
                return it->trimmed();
    return QString();
}

std::optional<QString> explicarFalla(const QString& errores, AgenteCLI agente)
{
    const QString aviso = avisoDelAgente(errores, agente);
    if (aviso.isEmpty())
        return std::nullopt;
    return explicarError(aviso, agente).value_or(errorDesconocido(agente));
}

QString errorDelAgente(const QString& texto, AgenteCLI agente)
{
    return explicarError(texto, agente).value_or(errorDesconocido(agente));
}

QString errorDesconocido(AgenteCLI agente)
{
    return nombre(agente)
           + QStringLiteral(" tuvo un error que no reconozco. Vuelve a intentarlo; el detalle quedó en el registro "
                            "de Zuvi IA.");
}

QString registroError(AgenteCLI agente, const QString& detalle)
{
    return nombre(agente) + QStringLiteral(": su error: ") + Texto::ultimos(detalle.trimmed(), 2000);
}

QString carpetaPerdida(const QString& carpeta)
{
    return QStringLiteral("La carpeta «%1» ya no existe: elige otra en el proyecto.").arg(carpeta);
}

bool esCarpetaPerdida(const QString& texto)
{
    return texto.startsWith(u"La carpeta «") && texto.endsWith(u"» ya no existe: elige otra en el proyecto.");
}

qsizetype caracteres(QStringView texto)
{
    QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme, texto.data(), texto.size());
    qsizetype n = 0;
    while (grafemas.toNextBoundary() > 0)
        ++n;
    return n;
}

std::optional<QString> instruccionLarga(const QString& instruccion)
{
    // Each character takes one or two units: only a long text is counted.
    if (instruccion.size() <= largoMaximoInstruccion)
        return std::nullopt;
    const qsizetype largo = caracteres(instruccion);
    if (largo <= largoMaximoInstruccion)
        return std::nullopt;
    const QLocale es(QLocale::Spanish, QLocale::Chile);
    return QStringLiteral("La instrucción es demasiado larga: puede tener hasta %1 caracteres y esta tiene %2. "
                          "Acórtala o divídela en partes.")
        .arg(es.toString(largoMaximoInstruccion), es.toString(largo));
}

bool rechazaNivel(AgenteCLI agente, NivelPermiso nivel, bool comoRoot)
{
    return comoRoot && agente == AgenteCLI::claude && nivel == NivelPermiso::total;
}

QString raizSinControlTotal()
{
    return QStringLiteral("Claude no acepta «Control total del computador» cuando Zuvi IA corre como root. "
                          "Baja el nivel de permiso en Ajustes o abre Zuvi IA con tu usuario normal.");
}

namespace {

// What went wrong: our own error as it is, else the agent's explained, else
// `sinExplicar`. What we hand on is already Spanish; the agent's own text
// may not be.
QString detalleDe(const std::optional<QString>& error, const QString& errores, AgenteCLI agente,
                  const QString& sinExplicar)
{
    return error ? error->trimmed() : explicarFalla(errores, agente).value_or(sinExplicar);
}

}

std::optional<QString> respuestaVacia(const QString& respuesta, int codigo, bool interrumpido,
                                      const std::optional<QString>& error, const QString& errores, AgenteCLI agente)
{
    if (!respuesta.trimmed().isEmpty())
        return std::nullopt;
    if (codigo == codigoCancelado || interrumpido)
        return QStringLiteral("Detenido.");
    const QString detalle = detalleDe(error, errores, agente, QString());
    if (!detalle.isEmpty())
        return QStringLiteral("No hubo respuesta:\n") + detalle;
    return QStringLiteral("No hubo respuesta (código %1).").arg(codigo);
}

std::optional<QString> respuestaCortada(int codigo, bool interrumpido, const std::optional<QString>& error,
                                        const QString& errores, AgenteCLI agente)
{
    if (codigo == codigoCancelado || interrumpido)
        return QStringLiteral("Detenido.");
    if (codigo == 0 && !error)
        return std::nullopt;
    const QString detalle = detalleDe(error, errores, agente, QString());
    if (!detalle.isEmpty())
        return QStringLiteral("La respuesta quedó a medias:\n") + detalle;
    return QStringLiteral("La respuesta quedó a medias: %1 se cerró de golpe (código %2). Vuelve a pedírselo.")
        .arg(nombre(agente))
        .arg(codigo);
}

QString reintentando(AgenteCLI agente, Reintento porque, std::optional<Cuenta> cuenta)
{
    QString causa;
    switch (porque) {
    case Reintento::sesion:
        causa = nombre(agente) + QStringLiteral(" no acepta la sesión iniciada");
        break;
    case Reintento::limite:
        causa = nombre(agente) + QStringLiteral(" llegó al límite de uso");
        break;
    case Reintento::saturado:
        causa = QStringLiteral("El servicio de %1 está saturado").arg(nombre(agente));
        break;
    case Reintento::falla:
        causa = QStringLiteral("El servicio de %1 tuvo una falla").arg(nombre(agente));
        break;
    case Reintento::sinConexion:
        causa = QStringLiteral("Sin conexión con el servicio de %1").arg(nombre(agente));
        break;
    }
    if (cuenta && cuenta->intento > 0 && cuenta->maximo >= cuenta->intento)
        return causa + QStringLiteral("; reintento %1 de %2…").arg(cuenta->intento).arg(cuenta->maximo);
    return causa + QStringLiteral("; reintentando…");
}

Reintento reintentoClaude(std::optional<int> estado, const QString& causa)
{
    if (estado == 401 || estado == 403 || causa == QLatin1String("authentication_failed")
        || causa == QLatin1String("billing_error"))
        return Reintento::sesion;
    if (estado == 429 || causa == QLatin1String("rate_limit"))
        return Reintento::limite;
    if (estado == 529 || causa == QLatin1String("overloaded"))
        return Reintento::saturado;
    if (estado && *estado >= 500)
        return Reintento::falla;
    return Reintento::sinConexion;
}

std::optional<Reintento> reintentoCodex(const QString& trozo)
{
    qsizetype donde = trozo.indexOf(QLatin1String("Reconnecting... "));
    if (donde < 0)
        donde = trozo.indexOf(QLatin1String("Falling back from WebSockets"));
    if (donde < 0)
        return std::nullopt;
    const QString causa = trozo.mid(donde).toLower();
    if (causa.contains(QLatin1String("401 unauthorized")) || causa.contains(QLatin1String("incorrect api key"))
        || causa.contains(QLatin1String("invalid api key")))
        return Reintento::sesion;
    // A 403 names a model the account may not use as often as a refused
    // sign-in: what follows says which.
    if (causa.contains(QLatin1String("403 forbidden")))
        return explicarError(causa, AgenteCLI::codex) == sinSesion(AgenteCLI::codex) ? Reintento::sesion
                                                                                     : Reintento::falla;
    if (causa.contains(QLatin1String("429 too many requests")))
        return causa.contains(QLatin1String("insufficient_quota")) ? Reintento::sesion : Reintento::limite;
    if (causa.contains(QLatin1String("high demand")))
        return Reintento::saturado;
    if (causa.contains(QLatin1String("500 internal")) || causa.contains(QLatin1String("502 bad gateway"))
        || causa.contains(QLatin1String("503 service unavailable")))
        return Reintento::falla;
    return Reintento::sinConexion;
}

bool sinRemedio(Reintento porque) { return porque == Reintento::sesion; }

QString registroReintento(AgenteCLI agente, const QString& frase)
{
    return nombre(agente) + QStringLiteral(": el servicio no responde (") + frase + QLatin1Char(')');
}

QString noInstalado(AgenteCLI agente)
{
    return nombre(agente) + QStringLiteral(" no está instalado. Ábrelo desde Ajustes → Configuración.");
}

QString sinCodex() { return nombre(AgenteCLI::codex) + QStringLiteral(" no está instalado: se usa Claude"); }

QString sinLlamada(const QString& texto)
{
    static const QRegularExpression palabra(QStringLiteral("[\\p{L}\\p{N}]+"));
    static const QStringList saludos{"oye", "hola", "ey"};
    QList<QRegularExpressionMatch> p;
    for (auto it = palabra.globalMatch(texto); it.hasNext();)
        p << it.next();
    const auto plegada = [&](qsizetype i, qsizetype n) {
        QStringList w;
        for (qsizetype k = i; k < i + n; ++k)
            w << Texto::plegar(p[k].captured());
        return w.join(QLatin1Char(' '));
    };
    qsizetype i = 0;
    bool nombrado = false;
    while (i < p.size() && !nombrado) {
        qsizetype n = 0;
        for (qsizetype largo : {2, 1}) {
            if (i + largo > p.size())
                continue;
            const QString w = plegada(i, largo);
            // A spelling that is also a Spanish word is the name only after a greeting.
            if (w == QLatin1String("zuviia")
                || (TerminosReconocimiento::suenaZuvi(w) && (i > 0 || !TerminosReconocimiento::esPalabraComun(w)))) {
                n = largo;
                break;
            }
        }
        if (n == 0 && !saludos.contains(plegada(i, 1)))
            break;
        nombrado = n > 0;
        i += std::max<qsizetype>(n, 1);
    }
    while (nombrado && i < p.size() && plegada(i, 1) == QLatin1String("ia"))
        ++i;
    if (!nombrado || i >= p.size())
        return texto;
    QString resto = texto.mid(p[i].capturedStart());
    resto[0] = resto[0].toUpper();
    return resto;
}

QString titulo(const QString& mostrado) { return Texto::primeros(sinLlamada(mostrado), 48); }

QString tituloFondo(const QString& pedido) { return Texto::primeros(pedido, 60); }

QString fondoSinRespuesta() { return QStringLiteral("(la tarea en segundo plano se cerró sin respuesta)"); }

QString pasaAFondo(const QString& titulo, int enFondo)
{
    return QStringLiteral("Claude: «%1» pasa a segundo plano (%2 en fondo)")
        .arg(Texto::primeros(titulo, 30), QString::number(enFondo));
}

QString terminoEnFondo(const QString& titulo)
{
    return QStringLiteral("Claude: terminó en segundo plano «%1»").arg(Texto::primeros(titulo, 30));
}

QString resumen(const std::optional<Trabajo>& enCurso, const QList<Trabajo>& fondo)
{
    QStringList partes;
    if (enCurso) {
        QString parte = QStringLiteral("Estoy con: ") + Texto::primeros(enCurso->que, 60);
        if (enCurso->actividad)
            parte += QStringLiteral(", ahora ") + enMinusculasSinPuntos(*enCurso->actividad);
        partes << parte;
    }
    for (const Trabajo& tarea : fondo) {
        QString parte = QStringLiteral("En segundo plano: ") + tarea.que;
        if (tarea.actividad)
            parte += QStringLiteral(", ") + enMinusculasSinPuntos(*tarea.actividad);
        partes << parte;
    }
    if (partes.isEmpty())
        return QStringLiteral("No estoy haciendo nada ahora.");
    return partes.join(QStringLiteral(". ")) + QLatin1Char('.');
}

}
