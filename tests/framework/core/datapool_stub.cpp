// A data-pool library that lacks Datapool_GetBlock and exports the other 24 names.
#include "orvex/wintypes.h"

extern "C" {
// Generates unmangled C exports that take no arguments and return 0, so a lookup by plain name
// succeeds for the listed functions while calls to them do nothing. The one name left out is what
// a loader fails to find.
#define STUB(name) \
  ORVEX_EXPORT int name() { return 0; }
STUB(Datapool_Initialize)
STUB(Datapool_Terminate)
STUB(Datapool_CreateGroupID)
STUB(Datapool_DeleteGroupID)
STUB(Datapool_AllocGroup)
STUB(Datapool_ClearGroup)
STUB(Datapool_CopyGroup)
STUB(Datapool_GetGroupCount)
STUB(Datapool_GetGroupIDFromIndex)
STUB(Datapool_GetGroupData)
STUB(Datapool_GetGroupDataPtr)
STUB(Datapool_SetGroupData)
STUB(Datapool_GetGroupInformation)
STUB(Datapool_SetGroupInformation)
STUB(Datapool_GetDLLVersion)
STUB(Datapool_GetDLLDate)
STUB(Datapool_SetBlockData)
STUB(Datapool_GetBlockData)
STUB(Datapool_GetBlockDataPtr)
STUB(Datapool_SetBlock)
STUB(Datapool_DeleteBlockData)
STUB(Datapool_SetBlockCount)
STUB(Datapool_GetBlockCount)
STUB(Datapool_GetBlockMaxCount)
}
