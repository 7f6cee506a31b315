#pragma once

#include "plataforma/Reloj.h"

#include <QByteArrayView>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

// One GET that must answer 200, stays quiet no longer than `inactividad`,
// ends within `plazo`, keeps to `ritmoMinimo` and sends no more than
// `limite` bytes: a server that trickles bytes never holds it for ever. Up to `maxRedirecciones`
// redirects are followed, over http and https only and never from https
// down to http; the final answer is the one that must be 200. The body
// goes to `recibir` as it arrives (false stops the download); `alTerminar`
// is called once, then the object deletes itself.
class DescargaHttp : public QObject {
    Q_OBJECT

public:
    struct Fin {
        bool ok = false;
        QString mensaje; // for the user, Spanish
        QString detalle; // for the log: the library's own text
    };
    struct Limites {
        std::chrono::milliseconds inactividad;
        qint64 limite;
        // The whole transfer, redirects included; zero: no such end.
        std::chrono::milliseconds plazo{0};
        // Bytes per second, as a mean over each `ventanaRitmo`; zero: any.
        qint64 ritmoMinimo = 0;
    };
    // Longer than any idle limit: a transfer that stops is said as such.
    static constexpr std::chrono::seconds ventanaRitmo{120};

    static void iniciar(QNetworkAccessManager& red, Reloj& reloj, const QNetworkRequest& pedido, Limites limites,
                        std::function<bool(QByteArrayView)> recibir, std::function<void(const Fin&)> alTerminar);

    static constexpr int maxRedirecciones = 5;

    // A short Spanish sentence for what Qt reports in English.
    static QString mensajeRed(QNetworkReply::NetworkError error);
    // What the user reads when `plazo` or `ritmoMinimo` ends a download.
    static QString mensajePlazo();
    static QString mensajeLenta();

private:
    DescargaHttp(QNetworkReply* respuesta, Reloj& reloj, Limites limites, std::function<bool(QByteArrayView)> recibir,
                 std::function<void(const Fin&)> alTerminar);

    void leer();
    void vigilar();
    void medirRitmo();
    void cortar(const QString& mensaje, const QString& detalle);
    void pararRelojes();
    void terminar();

    QPointer<QNetworkReply> respuesta_;
    Reloj& reloj_;
    Limites limites_;
    std::function<bool(QByteArrayView)> recibir_;
    std::function<void(const Fin&)> alTerminar_;
    Temporizador silencio_;
    Temporizador plazo_;
    Temporizador ritmo_;
    qint64 recibidos_ = 0;
    // recibidos_ when the current window of the rate began.
    qint64 alEmpezarVentana_ = 0;
    bool cortada_ = false;
    Fin fin_;
};
