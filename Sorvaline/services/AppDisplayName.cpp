/*
 * Asks the bundle first and checks the stored kind, because QVariant::toString() would also turn a
 * number into text.
 */
#include "services/AppDisplayName.h"

#include "model/ProductIdentity.h"
#include "services/AppBundle.h"

namespace sorvaline {

QString appDisplayName()
{
    const QVariant name = AppBundle::main().info.value(QStringLiteral("CFBundleName"));
    if (name.typeId() == QMetaType::QString)
        return name.toString();
    return ProductIdentity::appName;
}

} // namespace sorvaline
