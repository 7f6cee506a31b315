#pragma once

#include "ventana/AgrupacionConversaciones.h"
#include "plataforma/Reloj.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>

#include <limits>
#include <optional>

class Almacen;

// The sidebar's rows: a header per section, then its conversations. A
// change inside one conversation that leaves its place and its height as
// they were only repaints that row (filaCambiada: the list view lays out
// every row again on dataChanged); a new height is a dataChanged of the
// row; a new place moves that row alone; a change of the list as a whole
// groups it again.
class ModeloConversaciones : public QAbstractListModel {
    Q_OBJECT

public:
    // RolTieneSubtitulo gives nothing for a header.
    enum Rol { RolCabecera = Qt::UserRole + 1, RolId, RolSubtitulo, RolTieneSubtitulo };

    ModeloConversaciones(Almacen& almacen, Reloj& reloj, QObject* parent = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    // The row of a conversation, or -1 when it is not listed.
    int fila(const QUuid& id) const;
    std::optional<QUuid> id(int fila) const;
    // How many times the whole list has been grouped (for measurements).
    int reagrupaciones() const { return reagrupaciones_; }
    // While a row is taken out and put back: the list view hands the
    // selection of a removed row to its neighbour, which is no choice of the user.
    bool moviendo() const { return moviendo_; }

signals:
    // The row's contents changed, its height did not: repaint it alone.
    void filaCambiada(int fila);
    // A row was moved to its new place (its selection is lost with it).
    void filaMovida(int fila);

private:
    struct Entrada {
        AgrupacionConversaciones::Seccion seccion;
        // The store position; -1 for a section header.
        qsizetype posicion;
        bool conSubtitulo = false;
        // What the row shows, so a change that shows nothing new (an
        // answer growing past the subtitle) repaints nothing. Taken at the
        // row's first change, not for every row the list fills with.
        std::optional<size_t> aspecto;
        // The date it was placed by: while it stays, so does the row.
        QDateTime actualizada;
    };

    void reagrupar();
    void alCambiarConversacion(const QUuid& id);
    void alCambiarSeleccion();
    bool sigueEnSuSitio(int fila) const;
    // Takes the row out and puts it back where it now belongs, with the
    // section headers that appear or go.
    void mover(int fila);
    // Numbers rows desde..hasta (to the end by default) in filas_.
    void renumerar(int desde, qsizetype hasta = std::numeric_limits<qsizetype>::max()) const;
    void programarMedianoche();

    Almacen& almacen_;
    Reloj& reloj_;
    QList<Entrada> entradas_;
    // Row of each listed conversation; after a move that changed the
    // number of rows, those past it may be off until fila() renumbers.
    mutable QHash<QUuid, int> filas_;
    std::optional<QUuid> seleccion_;
    Temporizador medianoche_;
    int reagrupaciones_ = 0;
    bool moviendo_ = false;
};
