// The libraries with widgets: the QtCore set and the widgets they all use.
#include "core.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWidget>
