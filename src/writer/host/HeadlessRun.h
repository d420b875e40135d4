#pragma once

#include "foundation/failure/Alert.h"
#include "writer/host/AddInHost.h"
#include "writer/host/Request.h"

#include <ostream>

namespace Writer {

// Opens a document, runs the add-in's commands on it and saves it, with nobody there. Whatever would have to
// be asked is printed, and then nothing is saved.
class HeadlessRun : public QObject {
public:
    HeadlessRun(AddInHost& host, std::ostream& errors);

    // True when the document has been saved.
    bool run(const Request& request, const CPath& addIn);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    AlertAnswer present(const Alert& alert);
    void perform(const Request& request, const CPath& addIn);
    // False once the run has failed.
    bool settle();

    AddInHost& m_host;
    std::ostream& m_errors;
    ScopedAlertPresenter m_alerts;
    bool m_failed = false;
};

} // namespace Writer
