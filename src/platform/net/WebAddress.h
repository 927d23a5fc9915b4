#pragma once

#include <QString>
#include <QUrl>

// The address as a URL when it is an absolute http or https address with a host; an invalid URL
// otherwise. Only such addresses are handed to the desktop's browser.
QUrl webAddressUrl(const QString& address);
