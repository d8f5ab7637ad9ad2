#pragma once
// Notifications for the archive window's scenarios, screenshots and benchmarks: a realistic
// mix of apps (long and multi-line texts, pinned rows, an app whose content is private) and
// large generated pages.

#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QList>

namespace bc {
class CofraStore;
}

namespace bcfixture {

// About thirty notifications over the last nine days before `now`, newest first.
QList<bc::CapturedNotification> realisticArchive(const QDateTime& now);
// The bundle identifier of the app the fixture treats as private.
QString privateBundleId();
// Stores the rows (as database records with distinct note ids) and pins the pinned ones.
void fillStore(bc::CofraStore& store, const QList<bc::CapturedNotification>& rows);
// count generated rows, one every `stepSeconds` back from now, over a dozen apps; dbIds set.
QList<bc::CapturedNotification> generatedPage(int count, const QDateTime& now, int stepSeconds = 97);

} // namespace bcfixture
