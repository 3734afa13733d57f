/* Exports every MediaInfo entry but MediaInfoList_Count_Get_Files. None is
   ever called: a binding that accepted this library would be wrong. */
#include <stdlib.h>

/* abort() ends the whole process, so any call would fail the run loudly. The void(void) signatures
   do not match the real entries, which is harmless because only the exported names are ever looked
   up. */
void MediaInfo_New(void) { abort(); }
void MediaInfoList_New(void) { abort(); }
void MediaInfo_Delete(void) { abort(); }
void MediaInfoList_Delete(void) { abort(); }
void MediaInfo_Open(void) { abort(); }
void MediaInfoList_Open(void) { abort(); }
void MediaInfo_Open_Buffer_Init(void) { abort(); }
void MediaInfo_Open_Buffer_Continue(void) { abort(); }
void MediaInfo_Open_Buffer_Continue_GoTo_Get(void) { abort(); }
void MediaInfo_Open_Buffer_Finalize(void) { abort(); }
void MediaInfo_Open_NextPacket(void) { abort(); }
void MediaInfo_Close(void) { abort(); }
void MediaInfoList_Close(void) { abort(); }
void MediaInfo_Inform(void) { abort(); }
void MediaInfoList_Inform(void) { abort(); }
void MediaInfo_Option(void) { abort(); }
void MediaInfoList_Option(void) { abort(); }
void MediaInfo_GetI(void) { abort(); }
void MediaInfoList_GetI(void) { abort(); }
void MediaInfo_Get(void) { abort(); }
void MediaInfoList_Get(void) { abort(); }
void MediaInfo_Output_Buffer_Get(void) { abort(); }
void MediaInfo_Output_Buffer_GetI(void) { abort(); }
void MediaInfo_State_Get(void) { abort(); }
void MediaInfoList_State_Get(void) { abort(); }
void MediaInfo_Count_Get(void) { abort(); }
/* The list ends without MediaInfoList_Count_Get_Files, so a bind must stop at that lookup. */
void MediaInfoList_Count_Get(void) { abort(); }
