/*
 * Gives the pictogram painters a shared palette and a set of free functions that draw with plain
 * QPainter calls. The functions return nothing: the result is the paint left on the caller's
 * device, in coordinates from 0 to 20. A caller moves the origin to a cell first and should wrap
 * the call in save() and restore(), since several of the weather shapes leave their own pen and
 * brush set. Shapes that take a box, centre or radius can be combined within one picture, as
 * weather() does with cloud(), snowflake() and bolt().
 */
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// The shapes the symbol pictograms are made of. Each paints into a 20 by 20
// cell whose top left is the painter's origin, on a white ground; none uses
// pure white, which the pictures treat as transparent.
namespace z7::shapes {

namespace colour {
inline const QColor ink{0x20, 0x20, 0x20};
// Just short of 0xFFFFFF on purpose: drawSymbol() clears pixels that are exactly pure white, so a
// part painted in this colour stays opaque while the bare ground disappears.
inline const QColor paper{0xFA, 0xFA, 0xFA};   // "white" parts of a picture
inline const QColor red{0xD8, 0x20, 0x20};
inline const QColor darkRed{0x90, 0x10, 0x10};
inline const QColor orange{0xF0, 0x88, 0x00};
inline const QColor yellow{0xF5, 0xC8, 0x00};
inline const QColor green{0x20, 0x98, 0x30};
inline const QColor lightGreen{0x90, 0xDC, 0x80};
inline const QColor blue{0x20, 0x50, 0xC8};
inline const QColor lightBlue{0x90, 0xC0, 0xF0};
inline const QColor navy{0x10, 0x20, 0x60};
inline const QColor sky{0x50, 0xA0, 0xE8};
inline const QColor grey{0x70, 0x70, 0x70};
inline const QColor lightGrey{0xC8, 0xC8, 0xC8};
inline const QColor cloudGrey{0xA0, 0xA8, 0xB8};
inline const QColor brown{0x8C, 0x5A, 0x28};
inline const QColor sand{0xD8, 0xB8, 0x80};
inline const QColor purple{0x80, 0x30, 0xA0};
} // namespace colour

// A rounded tile with a short text: the picture where no drawing suggests itself.
void tile(QPainter &p, const QColor &ground, const QString &text, const QColor &textColour = colour::paper);
// A text alone, bold, centred in the given box.
void label(QPainter &p, const QRectF &box, const QString &text, const QColor &colour, int pixelSize);
void disc(QPainter &p, const QColor &fill, const QString &text = QString(), const QColor &textColour = colour::paper);
void ring(QPainter &p, const QColor &edge, double radius, const QColor &fill = colour::paper);
void dot(QPainter &p, const QColor &fill, double radius);
void cross(QPainter &p, const QColor &colour);              // a red-cross style cross
void xMark(QPainter &p, const QColor &colour);
void star(QPainter &p, const QColor &fill, const QPointF &centre = {10, 10}, double outer = 9.0);
void diamond(QPainter &p, const QColor &fill);
void triangle(QPainter &p, const QColor &fill);
void triangleOutline(QPainter &p, const QColor &edge);
void hexagon(QPainter &p, const QColor &fill);

enum class Body { Car, Van, Jeep, Bus, Ambulance, Police };
void car(QPainter &p, Body body, const QColor &colour);
void truck(QPainter &p, const QColor &cab, const QColor &box, bool ladder = false);
void motorcycle(QPainter &p);
void bicycle(QPainter &p);
void snowmobile(QPainter &p);
void locomotive(QPainter &p);

void plane(QPainter &p, const QColor &colour, bool large);
void glider(QPainter &p);
void helicopter(QPainter &p, const QColor &colour);
void balloon(QPainter &p);
void shuttle(QPainter &p);
void satellite(QPainter &p);
void crash(QPainter &p);

void ship(QPainter &p, const QColor &hull, const QColor &top);
void yacht(QPainter &p);
void canoe(QPainter &p);
void buoy(QPainter &p);
void waves(QPainter &p, double top, const QColor &colour);

void house(QPainter &p, const QColor &wall, const QColor &roof);
void houseAntenna(QPainter &p, bool hf);
void building(QPainter &p, const QColor &wall, const QString &text);
void church(QPainter &p);
void lighthouse(QPainter &p);
void tent(QPainter &p);
void tree(QPainter &p);
void pump(QPainter &p);
void cone(QPainter &p);
void signpost(QPainter &p);
void box(QPainter &p);
void cutlery(QPainter &p);
void island(QPainter &p);

void tower(QPainter &p);
void dish(QPainter &p);
void yagi(QPainter &p);
void handset(QPainter &p);
void microphone(QPainter &p);
void monitor(QPainter &p, bool withAntenna);
void server(QPainter &p);
void grid(QPainter &p, const QColor &fill);
void area(QPainter &p);
void node(QPainter &p);

void eye(QPainter &p);
void jogger(QPainter &p);
void horse(QPainter &p);
void flame(QPainter &p, const QRectF &box);
void scoutEmblem(QPainter &p, const QColor &colour);
void badge(QPainter &p);
// The radius is half the length of a spoke, measured from the centre; the pen's width comes on top
// of it.
void snowflake(QPainter &p, const QPointF &centre, double radius, const QColor &colour);

// Weather: a cloud in the upper part of the cell and what falls from it.
enum class Fall { None, Rain, Drizzle, Snow, Hail, Sleet, Freezing, Bolt };
void cloud(QPainter &p, const QRectF &box, const QColor &colour = colour::cloudGrey);
// The cloud's box is fixed, so a picture that needs a cloud elsewhere calls cloud() itself. A new
// Fall value also needs its own case in weather(), or the cloud appears alone.
void weather(QPainter &p, Fall fall, const QColor &cloudColour = colour::cloudGrey);
// The radius covers the disc alone. Rays reach 3.2 further, so a sun of radius 5 at the middle of
// the cell extends to about 8.2 from its centre, plus the pen.
void sun(QPainter &p, const QPointF &centre, double radius);
void bolt(QPainter &p, const QRectF &box);
void fog(QPainter &p, const QColor &colour);
void wind(QPainter &p, const QColor &colour);
// The dashes apply to the two arms; the disc in the middle looks the same either way.
void spiral(QPainter &p, const QColor &colour, bool dashed);
void funnel(QPainter &p, const QColor &colour);
void smoke(QPainter &p);
// Flags hang 7 units apart on one pole. Two fit, ending at 8 and 15; a third would run from 16 to
// 22 and leave the cell. A count of 0 or less leaves the bare pole.
void flags(QPainter &p, int count);
void quake(QPainter &p);
// Drawn on a 20 by 20 plan and scaled to the box, so the default box leaves it at full size.
void anemometer(QPainter &p, const QRectF &box = QRectF(0, 0, 20, 20));
void drop(QPainter &p, const QColor &colour);
void dust(QPainter &p);
void roofDish(QPainter &p);

} // namespace z7::shapes
