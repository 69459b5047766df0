/*
 * Frees a list front to back, saving each link before its node goes.
 */
#include "archive/archive_member.h"

void archive_free_list(ArchiveMember* list) {
    while (list) {
        ArchiveMember* next = list->next;
        delete list;
        list = next;
    }
}
