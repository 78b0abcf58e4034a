// Every test program: GoogleTest, GoogleMock and the QtCore set. No widget
// header, so the tests that must build without widgets can use it too.
#include "core.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
