#pragma once

#include "platform/SavePanel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bc {

// For tests: answers each request with the next scripted path ("" = cancel; an empty script
// cancels) and keeps every request.
class FakeSavePanel final : public SavePanel {
public:
    QString chooseSaveLocation(QWidget*, const SaveRequest& request) override
    {
        requests.append(request);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QList<SaveRequest> requests;
};

} // namespace bc
