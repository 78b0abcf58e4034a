#pragma once

#include "link/modemlink.h"
#include "link/session.h"
#include "support/scriptedpeerlink.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace z7::test {

// A session on a connected scripted modem that keeps quiet: the test says
// every byte the modem sends. The session ends with the fixture.
class QuietSessionFixture
{
protected:
    void openSession()
    {
        net.scripted.answer = [](const QByteArray &) { return std::nullopt; };
        ASSERT_TRUE(net.connect());
        session = net.link.beginSession(QStringLiteral("TEST"));
        ASSERT_NE(session, nullptr);
    }
    ~QuietSessionFixture()
    {
        if (session)
            session->end();
    }

    ScriptedPeerLink net;
    QPointer<ModemSession> session;
};

} // namespace z7::test
