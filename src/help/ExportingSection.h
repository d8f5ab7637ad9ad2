#pragma once
// Help page: the export formats, hidden content in exports, file names and spreadsheets.

#include "help/HelpPage.h"

namespace bc {

class ExportingSection : public HelpPage {
    Q_OBJECT
public:
    explicit ExportingSection(QWidget* parent = nullptr);
};

} // namespace bc
