/*
 * Finds a node's neighbours through the sibling list it points to and its own index, giving null
 * at either end.
 */
#include "records/DiaryTreeNode.h"

TDiaryTreeNode *TDiaryTreeNode::GetNextSibling() const
{
    if (!m_siblings || size_t(m_index + 1) >= m_siblings->size())
        return nullptr;
    return m_siblings->at(size_t(m_index + 1)).get();
}

TDiaryTreeNode *TDiaryTreeNode::GetPrevSibling() const
{
    if (!m_siblings || m_index == 0)
        return nullptr;
    return m_siblings->at(size_t(m_index - 1)).get();
}
