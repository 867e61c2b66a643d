/*
 * Serves settings by key from two maps, with fetched values taking precedence over plist defaults
 * and one mutex guarding both. setDefaultsFromPlist replaces the defaults in one go, while
 * fetchAndActivate works on a pool thread, merges a JSON object into the active values and then
 * reports through its completion. configValue takes the same mutex, so it can be called while a
 * fetch is under way. The keyboard switch at the end is a separate shared object.
 */
#include "RemoteConfig.h"

#include "core/Bundle.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>

namespace platform {

namespace {
bool& configured() {
    static bool flag = false;
    return flag;
}
}  // namespace

void RemoteConfig::configure() { configured() = true; }
bool RemoteConfig::isConfigured() { return configured(); }

RemoteConfig& RemoteConfig::remoteConfig() {
    static RemoteConfig config;
    return config;
}

std::map<QString, QVariant> RemoteConfig::parsePlist(const QByteArray& xml, QString* error) {
    std::map<QString, QVariant> values;
    QXmlStreamReader reader(xml);
    QString key;
    bool inDictionary = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = reader.name();
        if (name == u"plist") continue;
        if (name == u"dict") {
            // Raising an error makes atEnd() true, so the loop stops and the check after it
            // discards everything read so far. A second dictionary beside the first is refused
            // too, because the flag is never cleared.
            if (inDictionary) reader.raiseError("nested dictionaries are not supported");
            inDictionary = true;
        } else if (name == u"key") {
            key = reader.readElementText();
        } else if (name == u"string") {
            values[key] = reader.readElementText();
        } else if (name == u"integer") {
            values[key] = reader.readElementText().toLongLong();
        } else if (name == u"real") {
            values[key] = reader.readElementText().toDouble();
        } else if (name == u"true" || name == u"false") {
            // The name is a view into the reader, so it is compared before skipCurrentElement
            // moves the reader on.
            values[key] = name == u"true";
            reader.skipCurrentElement();
        } else {
            reader.raiseError("unsupported element " + name.toString());
        }
    }
    if (reader.hasError() || !inDictionary) {
        if (error) *error = reader.hasError() ? reader.errorString() : QString("no dictionary");
        return {};
    }
    return values;
}

bool RemoteConfig::setDefaultsFromPlist(const QString& name) {
    auto path = Bundle::main().pathForResource(name.toStdString(), "plist");
    if (!path) return false;
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString error;
    auto values = parsePlist(file.readAll(), &error);
    // parsePlist writes the error only when it fails. Returning here leaves the earlier defaults
    // in place.
    if (!error.isEmpty()) return false;
    std::lock_guard lock(mutex_);
    defaults_ = std::move(values);
    return true;
}

QVariant RemoteConfig::configValue(const QString& key) const {
    std::lock_guard lock(mutex_);
    if (auto found = active_.find(key); found != active_.end()) return found->second;
    if (auto found = defaults_.find(key); found != defaults_.end()) return found->second;
    return {};
}

void RemoteConfig::fetchAndActivate(Completion completion) {
    // Copied on the calling thread, so the worker does not read the member while a caller may be
    // changing it.
    const QString url = endpoint;
    QThreadPool::globalInstance()->start([this, url, completion = std::move(completion)] {
        auto finish = [&](RemoteConfigFetchStatus status, const QString& error) {
            if (completion) completion(status, error);
        };
        if (url.isEmpty()) return finish(RemoteConfigFetchStatus::failure, "No remote settings service is configured.");
        const QUrl address(url);
        if (address.scheme() != "https") return finish(RemoteConfigFetchStatus::failure, "The settings service must use https.");
        QNetworkAccessManager network;
        QNetworkRequest request(address);
        request.setTransferTimeout(10000);
        QNetworkReply* reply = network.get(request);
        // A pool thread runs no event loop of its own. This local one delivers the reply's signals
        // and blocks only the worker; the 10000 ms transfer timeout ends a stalled request with an
        // error.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return finish(RemoteConfigFetchStatus::failure, reply->errorString());
        const auto document = QJsonDocument::fromJson(reply->readAll());
        if (!document.isObject()) return finish(RemoteConfigFetchStatus::failure, "The settings service sent no object.");
        {
            // Keys absent from the response keep the value of an earlier fetch. The lock ends with
            // this block because the completion may call configValue, and the mutex is not
            // recursive.
            std::lock_guard lock(mutex_);
            const QJsonObject values = document.object();
            for (auto it = values.begin(); it != values.end(); ++it) active_[it.key()] = it.value().toVariant();
        }
        finish(RemoteConfigFetchStatus::success, {});
    });
}

KeyboardAvoidance& KeyboardAvoidance::shared() {
    static KeyboardAvoidance avoidance;
    return avoidance;
}

}  // namespace platform
