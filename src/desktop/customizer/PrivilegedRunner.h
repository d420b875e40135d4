#pragma once

#include <QStringList>

#include <functional>

namespace Customizer {

// Runs a command with administrator rights: through pkexec, which asks for them, where it is installed. A
// test puts a runner of its own in its place.
class PrivilegedRunner {
public:
    // The command's exit status. kRefused when the rights were refused or the prompt dismissed, kNoWay when
    // this machine has no way to ask for them.
    using Run = std::function<int(const QString& program, const QStringList& arguments, QByteArray& output)>;
    static constexpr int kRefused = 126;
    static constexpr int kNoWay = 127;

    static int run(const QString& program, const QStringList& arguments, QByteArray& output);

    class Scoped {
    public:
        explicit Scoped(Run run);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Run m_previous;
    };
};

} // namespace Customizer
