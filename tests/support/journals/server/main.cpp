// The journal-matching service on 127.0.0.1: JSON-RPC by HTTP POST, one call to a connection. It signs in
// accounts, renews tokens, hands out request ids and takes the citations of a request. A GET of
// /control?stall=SECONDS&method=NAME has the next call of that method answered so much later.

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace {

// All that the service knows, kept in memory for one run. The accounts map an e-mail address to
// its password; the tokens and request ids are those handed out and still valid.
struct Service {
    std::map<QString, QString> accounts;
    std::set<QString> tokens;
    std::set<QString> requests;
    QString key, secret, log;
    // Shared by tokens and request ids: a sign-in gives token1, a request id after it request2,
    // and a renewal then token3.
    int next = 1;
    QString stalledMethod;
    int stallSeconds = 0;
};

Service gService;

void Log(const QString& line)
{
    QFile file(gService.log);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + "\n").toUtf8());
}

// Errors travel in the JSON alone; Serve() sends them with status 200 like any other answer.
QJsonObject Error(const QString& code, const QString& message)
{
    return {{"errc", code}, {"errm", message}};
}

QJsonObject Result(const QJsonValue& value)
{
    return {{"api", QJsonArray{QJsonObject{{"rval", value}}}}};
}

QJsonObject Answer(const QUrlQuery& query, const QJsonObject& request)
{
    // A body that isn't such JSON gives an empty method and no arguments, and ends in one of the
    // errors below.
    const QJsonObject call = request["api"].toArray().at(0).toObject();
    const QString method = call["name"].toString();
    const QJsonObject arguments = call["args"].toObject();
    // Logged before any check, so refused calls are in the log too.
    Log(method + " " + QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    if (method == "UserStore.authenticate") {
        const auto account = gService.accounts.find(arguments["p1"].toString());
        // The program's key and secret are checked before the account, so a call with both wrong
        // hears about the program.
        if (arguments["p3"].toString() != gService.key || arguments["p4"].toString() != gService.secret)
            return Error("Server.Application.invalid", "This program may not use the service.");
        if (account == gService.accounts.end() || account->second != arguments["p2"].toString())
            return Error("Server.AuthenticationToken.invalidUserCredentials",
                         "The e-mail address or password is wrong.");
        const QString token = "token" + QString::number(gService.next++);
        gService.tokens.insert(token);
        return Result(QJsonObject{{"authenticationToken", token}});
    }
    // Every method but the sign-in needs a token, which comes in the address's query and not in
    // the JSON.
    const QString token = query.queryItemValue("authToken");
    if (!gService.tokens.contains(token))
        return Error("Server.AuthenticationToken.invalid", "Please sign in again.");
    if (method == "UserStore.refreshAuthentication") {
        // The old token ends with the renewal: after token1 was exchanged for token3, a call with
        // token1 is told to sign in again.
        gService.tokens.erase(token);
        const QString renewed = "token" + QString::number(gService.next++);
        gService.tokens.insert(renewed);
        return Result(QJsonObject{{"authenticationToken", renewed}});
    }
    if (method == "Venuefit.getRequestID") {
        const QString id = "request" + QString::number(gService.next++);
        gService.requests.insert(id);
        return Result(id);
    }
    if (method == "Venuefit.addCitations") {
        // Only ids handed out in this run are known.
        if (!gService.requests.contains(arguments["p1"].toString()))
            return Error("Server.Request.unknown", "There is no such request.");
        // Success without a value: rval is null. The citations themselves are kept only in the
        // log.
        return Result(QJsonValue());
    }
    return Error("Server.Method.unknown", "There is no such method.");
}

// Serves one connection. The buffer lives as long as the connection and is freed when it is
// closed, together with the socket.
void Serve(QTcpSocket* socket)
{
    QByteArray* received = new QByteArray;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        *received += socket->readAll();
        // A request may arrive in several pieces, so each readyRead adds to the buffer and returns
        // until the head and then the whole body are there.
        const qsizetype headEnd = received->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = received->left(headEnd);
        // Stays 0 without a Content-Length line, as for a GET, whose request is complete with its
        // head.
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's \r\n\r\n: a head of 120 bytes and a body of 50 need 174 bytes.
        if (received->size() < headEnd + 4 + length)
            return;
        // The second word of the request line, as in "POST /path?authToken=token1 HTTP/1.1".
        const QUrl target = QUrl::fromEncoded(head.split(' ').value(1));
        const QUrlQuery query(target.query());
        int delayMs = 0;
        QByteArray body = "ok";
        if (target.path() == "/control") {
            gService.stalledMethod = query.queryItemValue("method");
            gService.stallSeconds = query.queryItemValue("stall").toInt();
        } else {
            const QJsonObject request = QJsonDocument::fromJson(received->mid(headEnd + 4, length)).object();
            // The exchange uses up the stall: after stall=5 the next call of that method waits
            // 5000 ms and the one after it none.
            if (request["api"].toArray().at(0).toObject()["name"].toString() == gService.stalledMethod)
                delayMs = std::exchange(gService.stallSeconds, 0) * 1000;
            body = QJsonDocument(Answer(query, request)).toJson(QJsonDocument::Compact);
        }
        received->clear();
        // The socket is the timer's context, so if the client hangs up during a stall, the answer
        // is dropped with the socket and not written to a deleted one.
        QTimer::singleShot(delayMs, socket, [socket, body] {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n"
                "Content-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the pending bytes are sent, and leads to the disconnected handler
            // that frees everything.
            socket->disconnectFromHost();
        });
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
        delete received;
        socket->deleteLater();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("The journal-matching service, on 127.0.0.1.");
    options.addHelpOption();
    options.addOption({"port", "The port; 0 for a free one, which is printed.", "port", "0"});
    options.addOption({"data", "The folder of its request log.", "folder"});
    options.addOption({"account", "Adds an account: e-mail:password.", "account"});
    options.process(application);
    // showHelp() ends the program with exit code 2, so the log always has a folder below.
    if (!options.isSet("data"))
        options.showHelp(2);
    gService.log = options.value("data") + "/requests.log";
    // Only the first colon divides, so a password may contain more of them: "a@b:x:y" has the
    // password "x:y". An address given twice keeps the last password.
    for (const QString& account : options.values("account"))
        gService.accounts[account.section(':', 0, 0)] = account.section(':', 1);
    std::wstring key, secret;
    CSitePrefs::GetSetting(CSitePrefs::kDevKey, key);
    CSitePrefs::GetSetting(CSitePrefs::kSecret, secret);
    gService.key = QString::fromStdWString(key);
    gService.secret = QString::fromStdWString(secret);

    QTcpServer server;
    // A port that is 0, or not a number, lets the system choose; a port already taken ends the
    // program.
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(options.value("port").toInt())))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = server.nextPendingConnection())
            Serve(socket);
    });
    // Asked of the server and not of the options, as a free port is known only after listen().
    // Flushed because whoever started the program may be reading it through a pipe.
    std::printf("journal matching on %d\n", server.serverPort());
    std::fflush(stdout);
    return application.exec();
}
