#include "ventana/CampoTexto.h"

#include "assistant/TextosTurno.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

CampoTexto::CampoTexto(std::function<void()> alEnviar, std::function<void(const QString&)> alRechazar, QWidget* parent)
    : QPlainTextEdit(parent), alEnviar_(std::move(alEnviar)), alRechazar_(std::move(alRechazar))
{
}

void CampoTexto::keyPressEvent(QKeyEvent* e)
{
    const bool retorno = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (retorno && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        alEnviar_();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CampoTexto::insertFromMimeData(const QMimeData* origen)
{
    if (origen && origen->hasText()) {
        const QString pegado = origen->text();
        const QTextCursor cursor = textCursor();
        const qsizetype seleccion = cursor.selectionEnd() - cursor.selectionStart();
        // Counted without laying anything out: the document's length is
        // known, and only a long result is counted as a person would.
        const qsizetype largo = document()->characterCount() - 1 - seleccion + pegado.size();
        if (largo > TextosTurno::largoMaximoInstruccion) {
            QString completo = toPlainText();
            completo.replace(cursor.selectionStart(), seleccion, pegado);
            if (TextosTurno::instruccionLarga(completo)) {
                alRechazar_(completo);
                return;
            }
        }
    }
    QPlainTextEdit::insertFromMimeData(origen);
}
