#pragma once
// One Inkvale per drawings library. The first launch takes a lock file in the library's data
// folder and listens on a local socket whose name is made from the library's path, in the
// user's own runtime folder and open to this user only. A later launch on the same library
// hands its request to it (files to open, or none: "show yourself") and exits. A lock left by
// a process that died is taken over.
//
// A request is a few short lines, read with a size limit and checked before anything is done
// with it: the first line "inkvale 1", then one "open <absolute path>" line per file, then
// "end". Anything else is refused and the connection closed.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace inkvale {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr int kMaxPathLength = 4096;
    static constexpr int kMaxFiles = 64;
    // How long a later launch tries to reach the first one (which may still be starting).
    static constexpr int kHandOverMilliseconds = 10000;
    // How long the first one waits for a connection's whole request.
    static constexpr int kRequestMilliseconds = 5000;
    static constexpr const char* kLockFileName = "inkvale.lock";

    // For the library kept in `dataFolder`.
    explicit SingleInstance(QString dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        first,       // this process keeps the library and listens for later launches
        handedOver,  // another process keeps it and took the request: exit
        unanswered,  // another process holds the library but did not take the request
    };
    // Decides which, for a launch asking to open `files` (absolute paths; none: show the app).
    Start start(const QStringList& files);

    // The socket's full name: in the user's runtime folder, named after the library's path.
    QString serverName() const;
    // The request a launch sends for these files; and its reading, nothing when malformed.
    static QByteArray request(const QStringList& files);
    static std::optional<QStringList> parseRequest(const QByteArray& bytes);

signals:
    // A later launch asked for these files (checked absolute paths) or, with none, only to be
    // shown.
    void requested(const QStringList& files);

private:
    bool handOver(const QStringList& files);
    void listen();
    void serve(QLocalSocket* socket);

    QString dataFolder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace inkvale
