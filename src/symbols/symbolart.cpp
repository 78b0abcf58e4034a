#include "symbols/symbolart.h"

#include "symbols/symbolshapes.h"

#include <QPainter>

namespace z7 {

using namespace shapes;
using namespace shapes::colour;

namespace {
// Where no symbol is defined: the code character on a grey tile.
void unused(QPainter &p, char code)
{
    tile(p, QColor(0xE4, 0xE4, 0xE4), QString(QLatin1Char(code)), grey);
}

const QColor olive{0x6A, 0x78, 0x28};
const QColor pale{0xFF, 0xF0, 0xB0};   // light grounds that an overlay character stays readable on
} // namespace

void paintPrimarySymbol(QPainter &p, char code)
{
    switch (code) {
    case '!': badge(p); break;                                   // police, sheriff
    case '#': star(p, green); break;                             // digi
    case '$': handset(p); break;                                 // phone
    case '%': tile(p, navy, QStringLiteral("DX")); break;        // DX cluster
    case '&': diamond(p, orange); label(p, QRectF(0, 0, 20, 20), QStringLiteral("HF"), ink, 7); break;
    case '\'': plane(p, blue, false); break;                     // small aircraft
    case '(': car(p, Body::Van, lightGrey); roofDish(p); break;  // mobile satellite groundstation
    case '*': snowmobile(p); break;
    case '+': cross(p, red); break;                              // red cross
    case ',': scoutEmblem(p, olive); break;                      // boy scouts
    case '-': houseAntenna(p, false); break;                     // house QTH (VHF)
    case '.': xMark(p, red); break;                              // X
    case '/': dot(p, red, 4); break;                             // dot
    case ':': flame(p, QRectF(3, 1, 14, 18)); break;             // fire
    case ';': tent(p); break;                                    // campground
    case '<': motorcycle(p); break;
    case '=': locomotive(p); break;                              // railroad engine
    case '>': car(p, Body::Car, blue); break;
    case '?': server(p); break;                                  // file server
    case '@': spiral(p, red, true); break;                       // hurricane future prediction
    case 'A': cross(p, green); break;                            // aid station
    case 'B': tile(p, navy, QStringLiteral("BBS")); break;
    case 'C': canoe(p); break;
    case 'E': eye(p); break;                                     // eyeball
    case 'G': grid(p, lightGreen); break;                        // grid square
    case 'H': building(p, purple, QStringLiteral("Htl")); break; // hotel
    case 'I': tile(p, sky.darker(130), QStringLiteral("IP")); break;   // TCP/IP
    case 'K': building(p, orange.darker(120), QStringLiteral("Sch")); break;   // school
    case 'M': tile(p, grey, QStringLiteral("Mac")); break;       // MacAPRS
    case 'N': tile(p, green.darker(130), QStringLiteral("NTS")); break;
    case 'O': balloon(p); break;
    case 'P': car(p, Body::Police, navy); break;                 // police
    case 'R': truck(p, sand, sand.lighter(110)); break;          // recreational vehicle
    case 'S': shuttle(p); break;                                 // space shuttle
    case 'T': monitor(p, false); break;                          // SSTV
    case 'U': car(p, Body::Bus, yellow); break;                  // bus
    case 'V': monitor(p, true); break;                           // ATV
    case 'W': tile(p, blue, QStringLiteral("NWS")); break;       // national weather service site
    case 'X': helicopter(p, red); break;
    case 'Y': yacht(p); break;
    case 'Z': tile(p, blue.darker(120), QStringLiteral("Win")); break;   // WinAPRS
    case '[': jogger(p); break;
    case '\\': triangle(p, QColor(0xE0, 0x50, 0x50)); break;     // triangle
    case ']': tile(p, navy, QStringLiteral("PB")); break;        // PBBS
    case '^': plane(p, QColor(0x40, 0x60, 0x90), true); break;   // large aircraft
    case '_': tile(p, QColor(0xD0, 0xE8, 0xFF), QString()); anemometer(p); break;   // weather station
    case '`': dish(p); break;                                    // dish antenna
    case 'a': car(p, Body::Ambulance, paper); break;
    case 'b': bicycle(p); break;
    case 'd': building(p, red, QStringLiteral("FD")); break;     // fire department
    case 'e': horse(p); break;
    case 'f': truck(p, red, red, true); break;                   // fire truck
    case 'g': glider(p); break;
    case 'h': building(p, blue, QStringLiteral("H")); break;     // hospital
    case 'i': island(p); break;                                  // IOTA
    case 'j': car(p, Body::Jeep, olive); break;
    case 'k': truck(p, green, sand); break;                      // truck
    case 'l': area(p); break;                                    // area symbols
    case 'm': microphone(p); break;                              // mic-repeater
    case 'n': node(p); break;
    case 'o': building(p, orange, QStringLiteral("EOC")); break; // emergency operations center
    case 'p': tile(p, brown, QStringLiteral("Rov")); break;      // rover
    case 'q': grid(p, QColor(0xF0, 0xD8, 0x90)); break;          // grid square
    case 'r': tower(p); break;                                   // antenna
    case 's': ship(p, navy, QColor(0xF0, 0xF0, 0xF0)); break;
    case 't': tile(p, brown.darker(110), QStringLiteral("TS")); break;   // truck stop
    case 'u': truck(p, red, lightGrey); break;                   // truck
    case 'v': car(p, Body::Van, green); break;                   // van
    case 'w': drop(p, sky); break;                               // water station
    case 'x': tile(p, ink, QStringLiteral("X")); break;          // X-APRS
    case 'y': yagi(p); break;                                    // yagi at QTH
    default:
        if (code >= '0' && code <= '9') {
            disc(p, QColor(0x30, 0x70, 0xD0), QString(QLatin1Char(code)));   // numbered circles
            break;
        }
        unused(p, code);
    }
}

void paintAlternateSymbol(QPainter &p, char code)
{
    switch (code) {
    case '!': disc(p, red, QStringLiteral("!")); break;          // emergency
    case '#': star(p, lightGreen); break;                        // digi
    case '$': building(p, green.darker(120), QStringLiteral("$")); break;   // bank
    case '&': diamond(p, QColor(0xFF, 0xD0, 0x90)); break;       // HF gateway
    case '\'': crash(p); break;                                  // crash site
    case '(': weather(p, Fall::None); break;                     // cloudy
    case '*': snowflake(p, {10, 10}, 8.5, blue); break;          // snow
    case '+': church(p); break;
    case ',': scoutEmblem(p, green); break;                      // girl scouts
    case '-': houseAntenna(p, true); break;                      // house QTH (HF)
    case '.': disc(p, lightGrey, QStringLiteral("?"), ink); break;   // unknown position
    case '0': ring(p, blue, 8); break;                           // circle
    case '9': pump(p); break;                                    // gas station
    case ':': weather(p, Fall::Hail); break;
    case ';': tree(p); break;                                    // park, picnic area
    case '<': flags(p, 1); break;                                // NWS advisory
    case '>': car(p, Body::Car, pale); break;
    case '?': tile(p, blue, QStringLiteral("i")); break;         // information kiosk
    case '@': spiral(p, red, false); break;                      // hurricane
    case 'A': box(p); break;
    case 'B': snowflake(p, {10, 6}, 5, blue); wind(p, grey); break;   // blowing snow
    case 'C': ship(p, paper, orange); break;                     // coastguard
    case 'D': weather(p, Fall::Drizzle); break;
    case 'E': smoke(p); break;
    case 'F': weather(p, Fall::Freezing); break;                 // freezing rain
    case 'G': weather(p, Fall::Snow); break;                     // snow shower
    case 'H': fog(p, sand); break;                               // haze
    case 'I': sun(p, {14, 5}, 3); weather(p, Fall::Rain); break; // rain shower
    case 'J': bolt(p, QRectF(3, 1, 14, 18)); break;              // lightning
    case 'K': tile(p, navy, QStringLiteral("K")); break;         // Kenwood
    case 'L': lighthouse(p); break;
    case 'N': buoy(p); break;                                    // navigation buoy
    case 'P': tile(p, blue, QStringLiteral("P")); break;         // parking
    case 'Q': quake(p); break;                                   // earthquake
    case 'R': cutlery(p); break;                                 // restaurant
    case 'S': satellite(p); break;                               // satellite, PACsat
    case 'T': weather(p, Fall::Bolt, grey); break;               // thunderstorm
    case 'U': sun(p, {10, 10}, 5); break;                        // sunny
    case 'V': hexagon(p, paper); dot(p, ink, 2); break;          // VORTAC nav aid
    case 'W':                                                    // NWS site
        tile(p, QColor(0xD0, 0xE4, 0xFF), QString());
        label(p, QRectF(0, 12, 20, 7), QStringLiteral("NWS"), navy, 6);
        break;
    case 'X': tile(p, green, QStringLiteral("Rx")); break;       // pharmacy
    case '[': weather(p, Fall::None, grey); p.fillRect(QRectF(6, 11, 8, 7), grey); break;   // wall cloud
    case '^': plane(p, QColor(0xB8, 0xD8, 0xF8), true); break;   // aircraft
    case '_':                                                    // weather station with digi
        tile(p, QColor(0xD0, 0xE8, 0xFF), QString());
        anemometer(p, QRectF(1, 1, 9, 9));
        star(p, green, {14.5, 14.5}, 4.5);
        break;
    case '`': weather(p, Fall::Rain, grey); break;               // rain
    case 'a': diamond(p, QColor(0xC0, 0xF0, 0xC0)); break;       // ARRL, RACES, ... with an overlay
    case 'b': dust(p); wind(p, brown); break;                    // blowing dust, sand
    case 'c': ring(p, navy, 8, pale); triangleOutline(p, navy); break;   // civil defense
    case 'd': tile(p, purple, QStringLiteral("DX")); break;      // DX spot
    case 'e': weather(p, Fall::Sleet); break;
    case 'f': funnel(p, grey); break;                            // funnel cloud
    case 'g': flags(p, 2); break;                                // gale flags
    case 'h': building(p, orange, QStringLiteral("Ham")); break; // ham store
    case 'i': house(p, QColor(0xE0, 0xF8, 0xD8), green); break;  // indoor short range digi
    case 'j': cone(p); break;                                    // work zone
    case 'm': signpost(p); break;                                // value signpost
    case 'n': triangle(p, pale); break;
    case 'o': ring(p, ink, 4.5); break;                          // small circle
    case 'p': sun(p, {7, 7}, 3.5); cloud(p, QRectF(5, 8, 14, 9)); break;   // partly cloudy
    case 'r': tile(p, blue, QStringLiteral("WC")); break;        // restrooms
    case 's': ship(p, QColor(0xF0, 0xE0, 0xA0), paper); break;   // ship, boat
    case 't': funnel(p, QColor(0x50, 0x50, 0x50)); break;        // tornado
    case 'u': truck(p, pale, pale); break;                       // truck
    case 'v': car(p, Body::Van, pale); break;                    // van
    case 'w': house(p, sand, brown); waves(p, 14, blue); waves(p, 17, blue); break;   // flooding
    default: unused(p, code);
    }
}

} // namespace z7
