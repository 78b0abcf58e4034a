#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace z7 {

// An interactive program's input: the bytes of a file descriptor (standard
// input, a pipe), delivered on the event loop as they come. From a terminal
// it can take every key as it is, Ctrl-C too, until it goes.
class ConsoleInput : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleInput(int fd, QObject *parent = nullptr);
    ~ConsoleInput() override;   // restores the terminal
    ConsoleInput(const ConsoleInput &) = delete;
    ConsoleInput &operator=(const ConsoleInput &) = delete;

    // Raw key presses from a terminal; nothing happens for a pipe.
    void enterRawMode();
    void restoreMode();
    // Starts delivering; stop() delivers nothing more.
    void start();
    void stop();

signals:
    void received(const QByteArray &bytes);
    // The input has ended (end of file or a read error); once.
    void ended();

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};

} // namespace z7
