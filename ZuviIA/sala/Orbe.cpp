#include "sala/Orbe.h"
#include "sala/Fondo.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZUVI_AVX2 1
#endif

namespace {

using E = EstadoSala::Estado;

const QColor cian(50, 173, 230);
const QColor azul(0, 122, 255);
const QColor menta(0, 199, 190);
const QColor naranja(255, 149, 0);
const QColor rosa(255, 45, 85);
const QColor amarillo(255, 204, 0);
const QColor indigo(88, 86, 214);

// Steps of the core's colours from its centre to its edge, by the square
// of the distance.
constexpr int pasosNucleo = 4096;
// The core's gradient ends 120 points from the centre.
constexpr double radioGradiente = 120;

// The halos grow to about 1.6 times the orb and are soft at the edge.
constexpr double alcance = 1.7;
// The halos are soft all over: they are worked out once per square of
// two by two pixels, a quarter of the work, which on such soft pictures
// looks the same.
constexpr int celda = 2;
constexpr double opacidadHalo = 0.55;
// Steps of the ring of colours around the circle (a power of two).
constexpr int pasosAnillo = 1024;
// The room's night, when it has handed the orb no background yet.
const QColor noche = QColor::fromRgbF(0.03f, 0.04f, 0.09f);

QColor conAlfa(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

}

QList<QColor> Orbe::colores(E estado)
{
    switch (estado) {
    case E::hablando:
        return {cian, azul, menta};
    case E::trabajando:
        return {naranja, rosa, amarillo};
    default:
        return {azul, indigo, cian};
    }
}

double Orbe::pulso(E estado, double t)
{
    return estado == E::hablando ? 0.06 + 0.05 * std::abs(std::sin(9 * t)) * std::abs(std::cos(3.3 * t)) : 0;
}

double Orbe::impulso(E estado, float nivel)
{
    return estado == E::preguntandoNombre || estado == E::escuchando ? double(nivel) * 0.35 : 0;
}

double Orbe::respiro(double t) { return 1 + 0.03 * std::sin(1.6 * t); }

double Orbe::giroHalo(int i, double t)
{
    const double grados = std::fmod(t * velocidadHalo(i), 360.0);
    return i % 2 == 0 ? grados : -grados;
}

Orbe::Orbe(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("orbe"));
    // Whole squares over the background the room hands it: Qt need not
    // draw what lies beneath at every frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Toca para interrumpir"));
    setAccessibleName(QStringLiteral("Estado de la zuvi"));
}

QSize Orbe::sizeHint() const
{
    const int l = int(lado * alcance);
    return {l, l};
}

double Orbe::radioVisible(E estado, float nivel, double t)
{
    const double pu = pulso(estado, t);
    const double im = impulso(estado, nivel);
    double r = radioNucleo * escalaNucleo(respiro(t), im, pu);
    for (int i = 0; i < 3; ++i)
        r = std::max(r, (lado / 2.0 + difusoHalo(i)) * escalaHalo(i, pu, im));
    return r;
}

namespace {

// The most a channel changes per degree along the ring: its steepest
// neighbouring colours, a third of the circle apart.
double sombrasPorGrado(E estado)
{
    const QList<QColor> c = Orbe::colores(estado);
    int mayor = 0;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QColor& a = c[i];
        const QColor& b = c[(i + 1) % c.size()];
        mayor = std::max(
            {mayor, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    }
    return mayor / 120.0;
}

// The core's colours change at most this many shades per unit of the
// distance from its centre over its reach.
constexpr double sombrasNucleo = 410;

}

namespace {

// Too soon after the last frame for soft motion to be drawn again.
bool pronto(const Orbe::Pose& antes, const Orbe::Pose& ahora)
{
    return antes.estado == ahora.estado && !Orbe::conArco(ahora.estado) && ahora.t >= antes.t
           && ahora.t - antes.t < Orbe::intervaloSuave;
}

}

double Orbe::paso(const Pose& antes, const Pose& ahora)
{
    // Other colours, or the sharp arc moved.
    if (antes.estado != ahora.estado || (conArco(ahora.estado) && antes.t != ahora.t))
        return std::numeric_limits<double>::infinity();
    const E e = ahora.estado;
    const double dt = std::abs(ahora.t - antes.t);
    const double pa = pulso(e, antes.t) + impulso(e, antes.nivel);
    const double pb = pulso(e, ahora.t) + impulso(e, ahora.nivel);
    const double porGrado = sombrasPorGrado(e) * opacidadHalo;
    double sombras = 0;
    for (int i = 0; i < 3; ++i) {
        // The ring turns under the halo's opacity.
        sombras += velocidadHalo(i) * dt * porGrado;
        // Its soft edge, opacity falling by 1/(2·blur·scale) a point, moves
        // out with the scale: at the halo's reach by (radius + blur)/(2·blur·scale).
        const double escala = std::min(escalaHalo(i, pa, 0), escalaHalo(i, pb, 0));
        sombras += 255 * opacidadHalo * (lado / 2.0 + difusoHalo(i)) / (2 * difusoHalo(i) * escala) * std::abs(pb - pa);
    }
    // The core's gradient stretches with its scale.
    const double na = escalaNucleo(respiro(antes.t), impulso(e, antes.nivel), pulso(e, antes.t));
    const double nb = escalaNucleo(respiro(ahora.t), impulso(e, ahora.nivel), pulso(e, ahora.t));
    sombras += sombrasNucleo * std::abs(nb - na) / std::min(na, nb);
    return sombras;
}

void Orbe::fijar(E estado, float nivel, double t)
{
    estado_ = estado;
    nivel_ = nivel;
    t_ = t;
    const Pose pose{estado, nivel, t};
    if (pedido_ && (paso(*pedido_, pose) < pasoVisible || pronto(*pedido_, pose)))
        return;
    pedido_ = pose;
    // Only the disc the halos reach now, and the one they reached last, is
    // drawn again, as a stack of bands: the corners stay clear. Both share
    // the centre, so the wider holds the other.
    const double ahora = radioVisible(estado, nivel, t) + 2;
    const double r = std::max(ahora, radioPintado_);
    radioPintado_ = ahora;
    const QPointF c = QRectF(rect()).center();
    constexpr int bandas = 12;
    // Whole rows each, top to bottom, none shared: a region's own bands.
    const auto fila = [&](int i) { return int(std::floor(c.y() - r + 2 * r * i / bandas)); };
    std::array<QRect, bandas> franjas;
    int n = 0;
    for (int i = 0; i < bandas; ++i) {
        const int arriba = fila(i);
        const int abajo = i + 1 < bandas ? fila(i + 1) : int(std::ceil(c.y() + r));
        // The band is as wide as the disc where it comes nearest the centre.
        const double cerca = arriba > c.y() ? arriba - c.y() : (abajo < c.y() ? c.y() - abajo : 0);
        const double medio = std::sqrt(std::max(0.0, r * r - cerca * cerca));
        const QRect franja = QRect(QPoint(int(std::floor(c.x() - medio)), arriba),
                                   QPoint(int(std::ceil(c.x() + medio)) - 1, abajo - 1))
                             & rect();
        if (!franja.isEmpty())
            franjas[size_t(n++)] = franja;
    }
    QRegion zona;
    zona.setRects(franjas.data(), n);
    update(zona);
}

void Orbe::mouseReleaseEvent(QMouseEvent* e)
{
    // The hit area is the 260-point circle.
    const QPointF d = e->position() - QRectF(rect()).center();
    if (e->button() == Qt::LeftButton && std::hypot(d.x(), d.y()) <= lado / 2.0)
        emit tocado();
}

void Orbe::fijarFondo(const QImage& fondo, const QImage& anterior, double opacidad)
{
    fondo_ = fondo;
    anterior_ = anterior;
    opacidadAnterior_ = anterior.isNull() ? 0 : opacidad;
    fondoCuadro_ = QImage();
    baseCuadro_ = QImage();
    anteriorCuadro_ = QImage();
    update();
}

void Orbe::fijarMezcla(double opacidad)
{
    if (anterior_.isNull() || opacidad == opacidadAnterior_)
        return;
    opacidadAnterior_ = opacidad;
    // Mixed again from the pictures already brought to one pixel per square.
    fondoCuadro_ = QImage();
    update();
}

// The halos' ring of colours, read from Qt's own conical gradient around a
// wide circle, and the core; once per colour set and pixel ratio.
void Orbe::prepararImagenes()
{
    // Read at every frame: the state alone says whether the colours changed.
    if (hechoPara_ == estado_ && !anillo_.empty())
        return;
    const QList<QColor> c = colores(estado_);
    hechoPara_ = estado_;
    if (c == hechasCon_ && !anillo_.empty())
        return;
    hechasCon_ = c;
    {
        // Wide enough that neighbouring steps of the ring fall on their own pixels.
        constexpr int radio = 170;
        QImage img(2 * radio + 8, 2 * radio + 8, QImage::Format_RGB32);
        img.fill(Qt::black);
        const QPointF centro(radio + 4, radio + 4);
        QConicalGradient anillo(centro, 90);
        anillo.setColorAt(0, c[0]);
        anillo.setColorAt(1.0 / 3, c[1]);
        anillo.setColorAt(2.0 / 3, c[2]);
        anillo.setColorAt(1, c[0]);
        QPainter p(&img);
        p.setPen(QPen(QBrush(anillo), 4));
        p.drawEllipse(centro, radio, radio);
        p.end();
        anillo_.resize(pasosAnillo);
        for (int k = 0; k < pasosAnillo; ++k) {
            const double a = 2 * M_PI * k / pasosAnillo;
            anillo_[size_t(k)] = img.pixel(
                QPointF(centro.x() + radio * std::cos(a), centro.y() + radio * std::sin(a)).toPoint());
        }
    }
    // The core's colours, read from Qt's own gradient along a line.
    QImage linea(pasosNucleo, 1, QImage::Format_ARGB32_Premultiplied);
    linea.fill(Qt::transparent);
    QLinearGradient nucleo(0, 0, pasosNucleo, 0);
    nucleo.setColorAt(2.0 / 120, conAlfa(Qt::white, 0.95));
    nucleo.setColorAt(0.5, conAlfa(c[0], 0.8));
    nucleo.setColorAt(1, Qt::transparent);
    QPainter p(&linea);
    p.fillRect(linea.rect(), nucleo);
    p.end();
    // Kept by the square of the distance: no root per pixel.
    const QRgb* leidos = reinterpret_cast<const QRgb*>(linea.constScanLine(0));
    nucleo_.resize(pasosNucleo);
    for (int j = 0; j < pasosNucleo; ++j)
        nucleo_[size_t(j)] = leidos[std::lround(std::sqrt(double(j) / (pasosNucleo - 1)) * (pasosNucleo - 1))];
}

// The frame at `dpr` pixels per point, with each of its squares' distance
// from the centre (in points) and angle (in steps of the ring), and the
// background brought to one pixel per square.
void Orbe::prepararCuadro(qreal dpr)
{
    const QSize l = (QSizeF(size()) * dpr).toSize();
    const QSize c((l.width() + celda - 1) / celda, (l.height() + celda - 1) / celda);
    if (pixeles_ != l || dprCuadro_ != dpr) {
        pixeles_ = l;
        dprCuadro_ = dpr;
        cuadro_ = QImage();
        radios_.resize(size_t(c.width()) * size_t(c.height()));
        angulos_.resize(radios_.size());
        const QPointF centro = QRectF(rect()).center();
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const double dx = (x + 0.5) * celda / dpr - centro.x();
                const double dy = (y + 0.5) * celda / dpr - centro.y();
                const size_t i = size_t(y) * size_t(c.width()) + size_t(x);
                radios_[i] = float(std::hypot(dx, dy));
                const double vuelta = std::atan2(dy, dx) / (2 * M_PI);
                angulos_[i] = quint16(int(std::lround((vuelta + 1) * pasosAnillo)) & (pasosAnillo - 1));
            }
        fondoCuadro_ = QImage();
    }
    if (fondoCuadro_.size() != c) {
        const auto reducir = [&](const QImage& imagen) { return Fondo::escalar(imagen, c); };
        if (baseCuadro_.size() != c) {
            baseCuadro_ = fondo_.isNull() ? QImage(c, QImage::Format_RGB32) : reducir(fondo_);
            if (fondo_.isNull())
                baseCuadro_.fill(noche);
        }
        if (!anterior_.isNull() && anteriorCuadro_.size() != c)
            anteriorCuadro_ = reducir(anterior_);
        fondoCuadro_ = baseCuadro_.copy();
        if (!anterior_.isNull() && opacidadAnterior_ > 0) {
            QPainter p(&fondoCuadro_);
            p.setOpacity(opacidadAnterior_);
            p.drawImage(0, 0, anteriorCuadro_);
        }
    }
}

namespace {

struct Halo {
    int giro;    // in steps of the ring
    float a, b;  // opacity = a − b·distance, kept within 0 and 1
    float hasta; // no opacity left from this distance on
};

constexpr float opacidad = float(opacidadHalo * 256);

// One square: the halos laid over its background, back to front.
QRgb componerUno(float r, quint16 angulo, QRgb v, const Halo* halos, const QRgb* anillo)
{
    for (int i = 0; i < 3; ++i) {
        const Halo& h = halos[i];
        if (r >= h.hasta)
            continue;
        const quint32 a = quint32(std::clamp(h.a - h.b * r, 0.0f, 1.0f) * opacidad);
        const QRgb c = anillo[(angulo + h.giro) & (pasosAnillo - 1)];
        // Red and blue, then green, each blend in one multiply.
        const quint32 rb = (((c & 0xff00ff) * a + (v & 0xff00ff) * (256 - a)) >> 8) & 0xff00ff;
        const quint32 g = (((c & 0xff00) * a + (v & 0xff00) * (256 - a)) >> 8) & 0xff00;
        v = 0xff000000 | rb | g;
    }
    return v;
}

#if defined(__SSE2__)
// Four squares at once, the same sums as `componerUno` in 16-bit lanes;
// each result pixel comes out twice, for its square's two columns, on
// both its rows.
void componerCuatro(const float* r, const quint16* angulos, const QRgb* fondo, const Halo* halos, const QRgb* anillo,
                    QRgb* fila, QRgb* siguiente)
{
    const __m128i cero = _mm_setzero_si128();
    const __m128i entero = _mm_set1_epi16(256);
    const __m128 radios = _mm_loadu_ps(r);
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fondo));
    __m128i bajo = _mm_unpacklo_epi8(f, cero);
    __m128i alto = _mm_unpackhi_epi8(f, cero);
    for (int i = 0; i < 3; ++i) {
        const Halo& h = halos[i];
        // Beyond its reach a halo lays nothing: the inner ones miss most of the disc.
        if (_mm_movemask_ps(_mm_cmplt_ps(radios, _mm_set1_ps(h.hasta))) == 0)
            continue;
        __m128 a = _mm_sub_ps(_mm_set1_ps(h.a), _mm_mul_ps(_mm_set1_ps(h.b), radios));
        a = _mm_min_ps(_mm_max_ps(a, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128i a32 = _mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(opacidad)));
        const __m128i a16 = _mm_unpacklo_epi16(_mm_packs_epi32(a32, a32), _mm_packs_epi32(a32, a32));
        const __m128i aBajo = _mm_unpacklo_epi32(a16, a16);
        const __m128i aAlto = _mm_unpackhi_epi32(a16, a16);
        const auto color = [&](int k) { return int(anillo[(angulos[k] + h.giro) & (pasosAnillo - 1)]); };
        const __m128i c = _mm_setr_epi32(color(0), color(1), color(2), color(3));
        bajo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, cero), aBajo),
                                            _mm_mullo_epi16(bajo, _mm_sub_epi16(entero, aBajo))),
                              8);
        alto = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, cero), aAlto),
                                            _mm_mullo_epi16(alto, _mm_sub_epi16(entero, aAlto))),
                              8);
    }
    const __m128i v = _mm_packus_epi16(bajo, alto);
    for (QRgb* destino : {fila, siguiente}) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destino), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destino + 4), _mm_unpackhi_epi32(v, v));
    }
}

#if defined(ZUVI_AVX2)
// Eight squares at once where the processor has AVX2: the same sums as
// `componerCuatro`, its 16-bit lanes in two halves of 128 bits.
__attribute__((target("avx2"))) void componerOcho(const float* r, const quint16* angulos, const QRgb* fondo,
                                                  const Halo* halos, const QRgb* anillo, QRgb* fila, QRgb* siguiente)
{
    const __m256i cero = _mm256_setzero_si256();
    const __m256i entero = _mm256_set1_epi16(256);
    const __m256 radios = _mm256_loadu_ps(r);
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fondo));
    const __m256i pasos = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angulos)));
    // Squares 0, 1 | 4, 5 and 2, 3 | 6, 7, a channel a lane.
    __m256i bajo = _mm256_unpacklo_epi8(f, cero);
    __m256i alto = _mm256_unpackhi_epi8(f, cero);
    for (int i = 0; i < 3; ++i) {
        const Halo& h = halos[i];
        if (_mm256_movemask_ps(_mm256_cmp_ps(radios, _mm256_set1_ps(h.hasta), _CMP_LT_OQ)) == 0)
            continue;
        __m256 a = _mm256_sub_ps(_mm256_set1_ps(h.a), _mm256_mul_ps(_mm256_set1_ps(h.b), radios));
        a = _mm256_min_ps(_mm256_max_ps(a, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
        const __m256i a32 = _mm256_cvttps_epi32(_mm256_mul_ps(a, _mm256_set1_ps(opacidad)));
        const __m256i a16 = _mm256_unpacklo_epi16(_mm256_packs_epi32(a32, a32), _mm256_packs_epi32(a32, a32));
        const __m256i aBajo = _mm256_unpacklo_epi32(a16, a16);
        const __m256i aAlto = _mm256_unpackhi_epi32(a16, a16);
        const __m256i indices = _mm256_and_si256(_mm256_add_epi32(pasos, _mm256_set1_epi32(h.giro)),
                                                 _mm256_set1_epi32(pasosAnillo - 1));
        const __m256i c = _mm256_i32gather_epi32(reinterpret_cast<const int*>(anillo), indices, 4);
        bajo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, cero), aBajo),
                                                  _mm256_mullo_epi16(bajo, _mm256_sub_epi16(entero, aBajo))),
                                 8);
        alto = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, cero), aAlto),
                                                  _mm256_mullo_epi16(alto, _mm256_sub_epi16(entero, aAlto))),
                                 8);
    }
    // Squares 0–3 | 4–7 again, each then twice for its two columns.
    const __m256i v = _mm256_packus_epi16(bajo, alto);
    const __m256i izquierda = _mm256_unpacklo_epi32(v, v);
    const __m256i derecha = _mm256_unpackhi_epi32(v, v);
    const __m256i primeros = _mm256_permute2x128_si256(izquierda, derecha, 0x20);
    const __m256i ultimos = _mm256_permute2x128_si256(izquierda, derecha, 0x31);
    for (QRgb* destino : {fila, siguiente}) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destino), primeros);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destino + 8), ultimos);
    }
}

#endif

std::atomic<Orbe::Vectores> limite{Orbe::Vectores::avx2};

bool usar(Orbe::Vectores v)
{
#if defined(ZUVI_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (v == Orbe::Vectores::avx2 && !avx2)
        return false;
#endif
    return limite.load(std::memory_order_relaxed) >= v;
}
}

void Orbe::limitarVectores(Vectores v) { limite = v; }

namespace {

// Four pixels of the core, the same sums as its loop below: the colour at
// the square of each one's distance laid over it, unless it lies beyond
// the table's end.
void nucleoCuatro(QRgb* fila, double dx, float dy2, float paso, const QRgb* nucleo)
{
    const __m128 d = _mm_setr_ps(float(dx), float(dx + 1), float(dx + 2), float(dx + 3));
    const __m128 k = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, d), _mm_set1_ps(dy2)), _mm_set1_ps(paso)),
                                _mm_set1_ps(0.5f));
    const __m128i pasos = _mm_cvttps_epi32(k);
    const __m128i dentro = _mm_cmplt_epi32(pasos, _mm_set1_epi32(pasosNucleo));
    if (_mm_movemask_epi8(dentro) == 0)
        return;
    alignas(16) int i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_and_si128(pasos, dentro));
    const __m128i c = _mm_and_si128(
        _mm_setr_epi32(int(nucleo[i[0]]), int(nucleo[i[1]]), int(nucleo[i[2]]), int(nucleo[i[3]])), dentro);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fila));
    const __m128i cero = _mm_setzero_si128();
    // Each channel c + (v·(255 − α) + 128) / 256, in 16-bit lanes.
    const auto mitad = [&](__m128i c16, __m128i v16) {
        const __m128i alfa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c16, _MM_SHUFFLE(3, 3, 3, 3)),
                                                 _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i resto = _mm_sub_epi16(_mm_set1_epi16(255), alfa);
        return _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v16, resto), _mm_set1_epi16(0x80)), 8), c16);
    };
    const __m128i hecho = _mm_or_si128(_mm_packus_epi16(mitad(_mm_unpacklo_epi8(c, cero), _mm_unpacklo_epi8(v, cero)),
                                                        mitad(_mm_unpackhi_epi8(c, cero), _mm_unpackhi_epi8(v, cero))),
                                       _mm_set1_epi32(int(0xff000000)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(fila),
                     _mm_or_si128(_mm_and_si128(dentro, hecho), _mm_andnot_si128(dentro, v)));
}
#endif

#if defined(ZUVI_AVX2)
// Each channel c + (v·(255 − α) + 128) / 256, in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i mitad(__m256i c16, __m256i v16)
{
    const __m256i alfa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c16, _MM_SHUFFLE(3, 3, 3, 3)),
                                                _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i resto = _mm256_sub_epi16(_mm256_set1_epi16(255), alfa);
    return _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v16, resto), _mm256_set1_epi16(0x80)), 8), c16);
}

// Eight pixels of the core where the processor has AVX2: the same sums as
// `nucleoCuatro`.
__attribute__((target("avx2"))) void nucleoOcho(QRgb* fila, double dx, float dy2, float paso, const QRgb* nucleo)
{
    const __m256 d = _mm256_setr_ps(float(dx), float(dx + 1), float(dx + 2), float(dx + 3), float(dx + 4),
                                    float(dx + 5), float(dx + 6), float(dx + 7));
    const __m256 k = _mm256_add_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(d, d), _mm256_set1_ps(dy2)), _mm256_set1_ps(paso)),
        _mm256_set1_ps(0.5f));
    const __m256i pasos = _mm256_cvttps_epi32(k);
    const __m256i dentro = _mm256_cmpgt_epi32(_mm256_set1_epi32(pasosNucleo), pasos);
    if (_mm256_movemask_epi8(dentro) == 0)
        return;
    const __m256i c = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(nucleo),
                                                  _mm256_and_si256(pasos, dentro), dentro, 4);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fila));
    const __m256i cero = _mm256_setzero_si256();
    const __m256i hecho = _mm256_or_si256(
        _mm256_packus_epi16(mitad(_mm256_unpacklo_epi8(c, cero), _mm256_unpacklo_epi8(v, cero)),
                            mitad(_mm256_unpackhi_epi8(c, cero), _mm256_unpackhi_epi8(v, cero))),
        _mm256_set1_epi32(int(0xff000000)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(fila),
                        _mm256_or_si256(_mm256_and_si256(dentro, hecho), _mm256_andnot_si256(dentro, v)));
}
#endif
}

// A halo is a closed ring of the three colours around the centre, its edge
// blurred by 18 + 8·i points, turned and scaled; the three are laid over
// the background square by square, back to front, within `zona` (in
// squares), and each square fills its pixels of the frame.
void Orbe::componerHalos(const QRect& pixeles, const Lienzo& l)
{
    const double pu = pulso(estado_, t_);
    const double im = impulso(estado_, nivel_);
    Halo halos[3];
    float alcanzado = 0;
    for (int i = 0; i < 3; ++i) {
        const double escala = escalaHalo(i, pu, im);
        const double radio = lado / 2.0;
        const double difuso = difusoHalo(i);
        // Turned by `giro` degrees, a halo shows at angle φ what it holds at φ − giro.
        const int giro = int(std::lround(-giroHalo(i, t_) / 360.0 * pasosAnillo));
        halos[i] = {giro & (pasosAnillo - 1), float((radio + difuso) / (2 * difuso)), float(1 / (2 * difuso * escala)),
                    float((radio + difuso) * escala)};
        alcanzado = std::max(alcanzado, halos[i].hasta);
    }
    // Each square fills two columns of two rows, those of them within
    // `pixeles`: a square cut by its edge fills only its own half.
    static_assert(celda == 2);
    const int ancho = fondoCuadro_.width();
    const int izquierda = pixeles.left();
    const int derecha = pixeles.right();
    for (int y = pixeles.top() / celda; y <= pixeles.bottom() / celda; ++y) {
        const QRgb* fondo = reinterpret_cast<const QRgb*>(fondoCuadro_.constScanLine(y));
        const float* radios = radios_.data() + size_t(y) * size_t(ancho);
        const quint16* angulos = angulos_.data() + size_t(y) * size_t(ancho);
        // A square's rows within `pixeles`: when only one is, both are it.
        const int primera = std::max(y * celda, pixeles.top());
        const int segunda = std::min(y * celda + 1, pixeles.bottom());
        QRgb* fila = l.fila(primera);
        QRgb* siguiente = l.fila(segunda);
        int x = izquierda / celda;
        const auto uno = [&](int cx) {
            const float r = radios[cx];
            const QRgb v = r < alcanzado ? componerUno(r, angulos[cx], fondo[cx], halos, anillo_.data()) : fondo[cx];
            for (int k = std::max(cx * celda, izquierda); k <= std::min(cx * celda + 1, derecha); ++k)
                fila[k] = siguiente[k] = v;
        };
        if (x * celda < izquierda)
            uno(x++);
#if defined(ZUVI_AVX2)
        if (usar(Vectores::avx2))
            for (; (x + 8) * celda - 1 <= derecha; x += 8)
                componerOcho(radios + x, angulos + x, fondo + x, halos, anillo_.data(), fila + x * celda,
                             siguiente + x * celda);
#endif
#if defined(__SSE2__)
        if (usar(Vectores::sse2))
            for (; (x + 4) * celda - 1 <= derecha; x += 4)
                componerCuatro(radios + x, angulos + x, fondo + x, halos, anillo_.data(), fila + x * celda,
                               siguiente + x * celda);
#endif
        for (; x * celda <= derecha; ++x)
            uno(x);
    }
}

// The core laid over the halos pixel by pixel, within `pixeles`: its white
// heart would show the halos' squares. Done here rather than as a scaled
// picture, which Qt would spread over its thread pool at every frame.
void Orbe::componerNucleo(const QRect& pixeles, qreal dpr, const Lienzo& l)
{
    const double escala = escalaNucleo(respiro(t_), impulso(estado_, nivel_), pulso(estado_, t_));
    const double fin = radioGradiente * escala * dpr;
    if (fin <= 0)
        return;
    const QPointF centro = QRectF(QRect(QPoint(), pixeles_)).center() + QPointF(0.5, 0.5);
    const float paso = float((pasosNucleo - 1) / (fin * fin));
    const int arriba = std::max(pixeles.top(), int(std::floor(centro.y() - fin)));
    const int abajo = std::min(pixeles.bottom(), int(std::ceil(centro.y() + fin)));
    for (int y = arriba; y <= abajo; ++y) {
        const double dy = y + 0.5 - centro.y();
        const double medio = std::sqrt(std::max(0.0, fin * fin - dy * dy));
        const int desde = std::max(pixeles.left(), int(std::floor(centro.x() - medio)));
        const int hasta = std::min(pixeles.right(), int(std::ceil(centro.x() + medio)));
        QRgb* fila = l.fila(y);
        const float dy2 = float(dy * dy);
        int x = desde;
#if defined(ZUVI_AVX2)
        for (; usar(Vectores::avx2) && x + 7 <= hasta; x += 8)
            nucleoOcho(fila + x, x + 0.5 - centro.x(), dy2, paso, nucleo_.data());
#endif
#if defined(__SSE2__)
        for (; usar(Vectores::sse2) && x + 3 <= hasta; x += 4)
            nucleoCuatro(fila + x, x + 0.5 - centro.x(), dy2, paso, nucleo_.data());
#endif
        for (; x <= hasta; ++x) {
            const float dx = float(x + 0.5 - centro.x());
            const int k = int((dx * dx + dy2) * paso + 0.5f);
            if (k >= pasosNucleo)
                continue;
            const QRgb c = nucleo_[size_t(k)];
            const quint32 resto = quint32(255 - qAlpha(c));
            const QRgb v = fila[x];
            // Premultiplied over opaque: each channel c + v·(1 − α).
            const quint32 rb = ((((v & 0xff00ff) * resto + 0x800080) >> 8) & 0xff00ff) + (c & 0xff00ff);
            const quint32 g = ((((v & 0xff00) * resto + 0x8000) >> 8) & 0xff00) + (c & 0xff00);
            fila[x] = 0xff000000 | rb | g;
        }
    }
}

// A quarter of a circle's outline, 3 points wide with round ends, white at
// 0.7, from the top clockwise and turned by t × 220 degrees; pixel by
// pixel within `pixeles`, sharp at any pixel ratio.
void Orbe::componerArco(const QRect& pixeles, qreal dpr, const Lienzo& l)
{
    constexpr double radio = 115;
    constexpr double ancho = 3;
    const double giro = std::fmod(t_ * 220, 360.0);
    const double desde = (-90 + giro) * M_PI / 180;
    const QPointF centro = QRectF(rect()).center();
    const QPointF extremos[] = {centro + radio * QPointF(std::cos(desde), std::sin(desde)),
                                centro + radio * QPointF(std::cos(desde + M_PI / 2), std::sin(desde + M_PI / 2))};
    const double alcance = radio + ancho;
    // Only the quarter's own box: its ends and any of the circle's four
    // extremes it passes through.
    QPointF menor = extremos[0];
    QPointF mayor = extremos[0];
    const auto incluir = [&](QPointF p) {
        menor = {std::min(menor.x(), p.x()), std::min(menor.y(), p.y())};
        mayor = {std::max(mayor.x(), p.x()), std::max(mayor.y(), p.y())};
    };
    incluir(extremos[1]);
    for (int k = 0; k < 4; ++k) {
        const double angulo = k * M_PI / 2;
        if (std::fmod(angulo - desde + 4 * M_PI, 2 * M_PI) <= M_PI / 2)
            incluir(centro + radio * QPointF(std::cos(angulo), std::sin(angulo)));
    }
    const QPointF borde(ancho, ancho);
    const QRect enCaja = QRectF((menor - borde) * dpr, (mayor + borde) * dpr).toAlignedRect() & pixeles;
    const int arriba = std::max(enCaja.top(), int(std::floor((centro.y() - alcance) * dpr)));
    const int abajo = std::min(enCaja.bottom(), int(std::ceil((centro.y() + alcance) * dpr)));
    for (int y = arriba; y <= abajo; ++y) {
        const double py = (y + 0.5) / dpr;
        const double dy = py - centro.y();
        const double fuera = std::sqrt(std::max(0.0, alcance * alcance - dy * dy));
        const double dentro = std::sqrt(std::max(0.0, (radio - ancho) * (radio - ancho) - dy * dy));
        QRgb* fila = l.fila(y);
        // The ring crosses each row twice, left and right of the centre;
        // near its top and bottom both crossings meet, and a pixel laid
        // twice would show as a brighter tick.
        int hecho = enCaja.left() - 1;
        for (const auto& [a, b] : {std::pair{-fuera, -dentro}, std::pair{dentro, fuera}}) {
            const int x0 = std::max(hecho + 1, int(std::floor((centro.x() + a) * dpr)));
            const int x1 = std::min(enCaja.right(), int(std::ceil((centro.x() + b) * dpr)));
            hecho = std::max(hecho, x1);
            for (int x = x0; x <= x1; ++x) {
                const QPointF punto((x + 0.5) / dpr, py);
                const QPointF d = punto - centro;
                const double vuelta = std::fmod(std::atan2(d.y(), d.x()) - desde + 4 * M_PI, 2 * M_PI);
                double distancia = 0;
                if (vuelta <= M_PI / 2) {
                    distancia = std::abs(std::hypot(d.x(), d.y()) - radio);
                } else {
                    const QPointF a0 = punto - extremos[0];
                    const QPointF a1 = punto - extremos[1];
                    distancia = std::min(std::hypot(a0.x(), a0.y()), std::hypot(a1.x(), a1.y()));
                }
                const double cubierto = std::clamp((ancho / 2 - distancia) * dpr + 0.5, 0.0, 1.0);
                if (cubierto <= 0)
                    continue;
                const quint32 alfa = quint32(std::lround(0.7 * cubierto * 255));
                const quint32 resto = 255 - alfa;
                const QRgb v = fila[x];
                const quint32 rb = ((((v & 0xff00ff) * resto + 0x800080) >> 8) & 0xff00ff) + (alfa * 0x010001);
                const quint32 g = ((((v & 0xff00) * resto + 0x8000) >> 8) & 0xff00) + (alfa << 8);
                fila[x] = 0xff000000 | rb | g;
            }
        }
    }
}

std::optional<Orbe::Lienzo> Orbe::lienzoDe(QPainter& p, qreal dpr) const
{
    QPaintEngine* motor = p.paintEngine();
    if (!motor || motor->type() != QPaintEngine::Raster || !motor->paintDevice()
        || motor->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto* imagen = static_cast<QImage*>(motor->paintDevice());
    if (imagen->format() != QImage::Format_RGB32 && imagen->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    // Only moved, at whole pixels, and at a whole pixel ratio: the region
    // asked for then falls on whole pixels too.
    const QTransform t = p.deviceTransform();
    const QPoint origen(qRound(t.dx()), qRound(t.dy()));
    if (t.type() > QTransform::TxScale || dpr != std::floor(dpr) || t.m11() != dpr || t.m22() != dpr
        || QPointF(origen) != QPointF(t.dx(), t.dy()))
        return std::nullopt;
    // The region the paint event names may be wider than what the painter
    // lets through (a widget rendered in part), and the orb may reach past
    // the picture's edge (a window shorter than it): all bound the frame.
    const QRect orbe = QRect(QPoint(), pixeles_) & imagen->rect().translated(-origen);
    const QRegion recorte = motor->systemClip();
    return Lienzo{imagen, origen, recorte.isEmpty() ? QRegion(orbe) : recorte.translated(-origen) & orbe};
}

void Orbe::componer(const QRect& pixeles, qreal dpr, const Lienzo& l)
{
    componerHalos(pixeles, l);
    componerNucleo(pixeles, dpr, l);
    if (conArco(estado_))
        componerArco(pixeles, dpr, l);
}

void Orbe::paintEvent(QPaintEvent* e)
{
    // A paint between frames shows the pose of now, which the next frame
    // must cover as well.
    radioPintado_ = std::max(radioPintado_, radioVisible(estado_, nivel_, t_) + 2);
    prepararImagenes();
    const qreal dpr = devicePixelRatioF();
    prepararCuadro(dpr);
    QPainter p(this);
    // Straight into the window's own picture when it can take it: no frame
    // of the orb's to copy over at each frame. The region asked for is what
    // Qt lets the orb draw, so nothing past it is touched.
    const std::optional<Lienzo> directo = lienzoDe(p, dpr);
    if (!directo && cuadro_.size() != pixeles_) {
        cuadro_ = QImage(pixeles_, QImage::Format_RGB32);
        cuadro_.setDevicePixelRatio(dpr);
    }
    for (const QRect& zona : e->region()) {
        const QRectF puntos(zona);
        const QRect pixeles = QRectF(puntos.topLeft() * dpr, puntos.size() * dpr).toAlignedRect()
                              & QRect(QPoint(), pixeles_);
        if (pixeles.isEmpty())
            continue;
        if (directo) {
            for (const QRect& dentro : directo->permitido& pixeles)
                componer(dentro, dpr, *directo);
            continue;
        }
        componer(pixeles, dpr, Lienzo{&cuadro_, {}, {}});
        // Opaque, pixel for pixel, and clipped to one rectangle: Qt copies
        // it straight rather than over its thread pool.
        p.setClipRect(zona);
        p.drawImage(QPointF(pixeles.topLeft()) / dpr, cuadro_, pixeles);
    }
    p.setClipping(false);
}
