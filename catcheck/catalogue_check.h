// catcheck/catalogue_check.h: the checks of katalog.txt: its lists as the walk reaches them,
// their items, the lists no menu reaches, and the topic file and section each leaf opens.
#pragma once

#include "catcheck/context.h"

namespace catcheck {

// katalog.txt in the current directory, which must open; its facts are in the context.
void CheckCatalogue(Context& context);

}  // namespace catcheck
