#include "vistas/Fundido.h"

#include "vistas/Resorte.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

const char* const nombre = "fundido";

class Imagen : public QWidget {
public:
    Imagen(QWidget* vista, QPixmap imagen)
        : QWidget(vista), imagen_(std::move(imagen)),
          opacidad_(new AnimacionResorte(Resorte::respuesta, Resorte::umbralUnidad, this))
    {
        setObjectName(QLatin1String(nombre));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(vista->rect());
        opacidad_->fijarVista(this);
        opacidad_->fijar(1.0);
        connect(opacidad_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (v.toDouble() <= 0)
                deleteLater();
            update();
        });
    }

    void empezar()
    {
        show();
        raise();
        opacidad_->ir(0.0);
    }

protected:
    // The picture holds the old colours: fading it over a new theme would
    // show a band of them for the rest of the fade.
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::PaletteChange && palette() != paleta_)
            deleteLater();
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(opacidad_->actual().toDouble());
        p.drawPixmap(0, 0, imagen_);
    }

private:
    QPixmap imagen_;
    QPalette paleta_ = palette(); // the colours it was taken in
    AnimacionResorte* opacidad_;
};

}

namespace Fundido {

void cruzar(QWidget* vista)
{
    if (!vista || vista->size().isEmpty() || !Resorte::seMueve(vista))
        return;
    // A change mid-fade starts from what shows now, old picture included.
    QWidget* anterior = encima(vista);
    auto* imagen = new Imagen(vista, vista->grab());
    delete anterior;
    imagen->empezar();
}

QWidget* encima(const QWidget* vista)
{
    return vista ? vista->findChild<QWidget*>(QLatin1String(nombre), Qt::FindDirectChildrenOnly) : nullptr;
}

}
