#include "quillo/app/SharedInboxDraining.h"

namespace quillo::app {

concurrency::Task<std::vector<storage::StoredDocument>> EmptySharedInbox::drain()
{
    co_return std::vector<storage::StoredDocument>{};
}

}  // namespace quillo::app
