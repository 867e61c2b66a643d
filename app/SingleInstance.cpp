#include "SingleInstance.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace inkvale {

namespace {

const QByteArray kGreeting = "inkvale 1";
const QByteArray kOpen = "open ";
const QByteArray kEnd = "end";
const QByteArray kAccepted = "ok\n";

}  // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject* parent) : QObject(parent), dataFolder_(std::move(dataFolder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const {
    const QString library = QDir(dataFolder_).absolutePath();
    const QByteArray digest = QCryptographicHash::hash(library.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The runtime folder is the user's own (Qt makes sure it is private to the user).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("inkvale-") + QString::fromLatin1(digest));
}

QByteArray SingleInstance::request(const QStringList& files) {
    QByteArray bytes = kGreeting + '\n';
    for (const QString& file : files) bytes += kOpen + file.toUtf8() + '\n';
    return bytes + kEnd + '\n';
}

std::optional<QStringList> SingleInstance::parseRequest(const QByteArray& bytes) {
    if (bytes.size() > kMaxRequestBytes || !bytes.endsWith(kEnd + '\n')) return std::nullopt;
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.size() < 2 || lines.front() != kGreeting || lines.back() != kEnd) return std::nullopt;
    QStringList files;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.startsWith(kOpen) || files.size() == kMaxFiles) return std::nullopt;
        const QByteArray raw = line.mid(kOpen.size());
        const QString path = QString::fromUtf8(raw);
        // Only a plain absolute file path: no control characters, nothing that does not read
        // back as the same bytes, nothing too long.
        if (raw.isEmpty() || path.toUtf8() != raw || path.size() > kMaxPathLength || !QDir::isAbsolutePath(path))
            return std::nullopt;
        for (const QChar c : path)
            if (c.category() == QChar::Other_Control) return std::nullopt;
        files << QDir::cleanPath(path);
    }
    return files;
}

SingleInstance::Start SingleInstance::start(const QStringList& files) {
    if (!QDir().mkpath(dataFolder_)) {
        // No library can be kept there, so there is nothing for two processes to share.
        return Start::first;
    }
    lock_ = std::make_unique<QLockFile>(QDir(dataFolder_).filePath(kLockFileName));
    // A live holder's lock never goes stale with age; one whose process is gone does.
    lock_->setStaleLockTime(0);
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    while (!deadline.hasExpired()) {
        if (lock_->tryLock(0)) {
            listen();
            return Start::first;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            // The lock file cannot be made (a folder that cannot be written): as above.
            platform::log("Inkvale: the library's lock could not be taken; it is not shared with another launch");
            lock_.reset();
            return Start::first;
        }
        if (handOver(files)) return Start::handedOver;
        QThread::msleep(100);
    }
    return Start::unanswered;
}

bool SingleInstance::handOver(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(500)) return false;
    socket.write(request(files));
    if (!socket.waitForBytesWritten(1000)) return false;
    QByteArray answer;
    const QDeadlineTimer deadline(kRequestMilliseconds);
    while (!answer.contains('\n') && !deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState)
        if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) answer += socket.readAll();
    answer += socket.readAll();
    return answer == kAccepted;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that died (its lock was stale) is in the way.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName())) {
        platform::log("Inkvale: later launches cannot reach this one (" + server_->errorString().toStdString() + ")");
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
}

void SingleInstance::serve(QLocalSocket* socket) {
    socket->setParent(this);
    socket->setReadBufferSize(kMaxRequestBytes + 1);
    auto buffer = std::make_shared<QByteArray>();
    auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    QTimer::singleShot(kRequestMilliseconds, socket, drop);  // a connection that says nothing is closed
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, drop] {
        *buffer += socket->readAll();
        if (buffer->size() > kMaxRequestBytes) return drop();
        if (!buffer->endsWith(kEnd + '\n')) return;
        const auto files = parseRequest(*buffer);
        if (!files) {
            platform::log("Inkvale: a request from another launch was refused");
            return drop();
        }
        socket->write(kAccepted);
        socket->flush();
        socket->disconnectFromServer();
        socket->deleteLater();
        emit requested(*files);
    });
}

}  // namespace inkvale
