// The physics manager's time-stepping side: the player loop's physics slots, the fixed step with its
// write-back in hierarchy order, interpolation between steps, and the trigger and collision reports of a
// step turned into messages after it.
#include <cmath>

#include "Platform/Physics3D/KitJoints.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// One list for each hierarchy depth from 0 to 62; the last one, 63, also takes whatever lies
// deeper.
constexpr int kDepthLists = 64;
constexpr uint32_t kMaxContactPoints = 16;
constexpr uint32_t kTouchFound = kit3d::kPairNotifyTouchFound;
constexpr uint32_t kTouchPersists = kit3d::kPairNotifyTouchPersists;
constexpr uint32_t kTouchLost = kit3d::kPairNotifyTouchLost;
// These bits are tested against a game object's supported messages, so that work for a message it
// does not handle can be left out.
constexpr uint32_t kSupportsTriggerStay = 0x200;
constexpr uint32_t kSupportsVelocityChange = 0x20;

// The game object a message for a collider goes to: its body's, or its own.
GameObject& ReceiverOf(Collider& collider) {
  Rigidbody* body = collider.GetRigidbody();
  return body != nullptr ? body->GetGameObject() : collider.GetGameObject();
}

void SendTo(GameObject& gameObject, const MessageIdentifier& message, Collider& argument) {
  MessageData data = MessageData::Pointer(kClassIDCollider, &argument);
  gameObject.SendMessageAny(message, data);
}

// Immediate destruction forbidden while messages go out, the previous state restored after.
class ForbidImmediateDestroy {
 public:
  // The previous state is kept instead of assuming false, so guards can be nested.
  ForbidImmediateDestroy() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(true); }
  ~ForbidImmediateDestroy() { SetImmediateDestroyForbidden(m_Previous); }

 private:
  bool m_Previous;
};

}  // namespace

// The slots, each with the manager of slot 9.

void PhysicsFixedUpdateHook() {
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->FixedUpdate();
}
void PhysicsAfterFixedLoopHook() {
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UpdateInterpolation();
}
void PhysicsZeroTimeScaleHook() { (void)GetPhysicsManagerPtr(); }
void PhysicsLateFrameHook() {
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) {
    // The finish has to follow, since the cloth skinning it completes is scheduled inside
    // LateFrameUpdate.
    manager->LateFrameUpdate();
    manager->FinishClothSkinning();
  }
}
void PhysicsFirstFixedStepHook() {
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->ResetInterpolation();
}

float PhysicsManager::InterpolationTime(double frameTime, double fixedTime) {
  // The subtraction is done in double and just the small difference is narrowed. At 36000 seconds
  // neighbouring floats are about 0.004 apart, too coarse for the part of a step wanted here.
  return static_cast<float>(frameTime - fixedTime);
}

// The fixed step.

void PhysicsManager::FixedUpdate() {
  // Queued error reports go out first, even when there is no SDK or scene to step.
  ProcessDeferredReports();
  if (GetPhysicsSDK() == nullptr || GetPhysicsScene() == nullptr) return;
  for (RigidbodyInterpolationRecord* record = m_InterpolatedBodies; record != nullptr; record = record->next) {
    // A set skip lasts until the next fixed step, where the body takes part in interpolation
    // again.
    record->skip = 0;
    // The pose before the step is where blending starts, so it is saved before the simulation
    // changes it. Mode 2 extrapolates from the current pose and needs no saved one.
    if (record->body->GetInterpolation() == 1) {
      record->position = record->body->GetPosition();
      record->rotation = record->body->GetRotation();
    }
  }
  const TimeManager* time = GetTimeManagerPtr();
  // Without a time manager the step is 0.02 seconds, or 50 steps a second.
  const float delta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
  // The kit reports triggers and contacts during this call and they are just recorded. Their
  // messages wait until the poses are written back, so handlers see the Transforms of the finished
  // step.
  SimulateAndFetch(*GetPhysicsScene(), GetPhysicsKitServices().mainCompletion, delta);
  m_SimulationTime += delta;
  // The write-back moves Transforms to where the kit already has the bodies. With the message left
  // on, colliders would be told to react to poses that came from the kit itself.
  SetTransformMessageEnabled(false);
  WriteBack();
  SetTransformMessageEnabled(true);
  ProcessRecordedReports();
  // Recording and dispatch just mark ended pairs. Removal waits until the loops over the maps are
  // over, because erasing an entry would invalidate an iterator that stands on it.
  EraseMarkedTriggerPairs();
}

void PhysicsManager::ProcessDeferredReports() {
  // Takes the head until the list is empty, so the unlink at the end of each pass is what moves
  // the loop on. A report linked meanwhile is handled too.
  while (PhysicsDeferredReport* report = m_DeferredReports) {
    EngineString description;
    const EngineString path = GetHierarchyPath(report->object);
    if (!path.empty()) {
      description = "Scene hierarchy path \"";
      description += path;
      description += "\"";
    }
    EngineString message = report->text;
    // Joins the non-empty parts with single spaces: text "A", no path and note "B" give "A B".
    for (const EngineString* part : {&description, &report->note}) {
      if (!message.empty() && !part->empty()) message += " ";
      message += *part;
    }
    ORVEX_LOG_ERROR_OBJECT(message.c_str(), report->object != nullptr ? report->object->GetInstanceID() : 0);
    UnlinkDeferredReport(*report);
  }
}

// Copies the simulated poses to the Transforms from depth 0 downwards. Moving a parent carries its
// children along, so a child body must be written after its parent, or its world pose would be
// shifted again.
void PhysicsManager::WriteBack() {
  // A body, its game object, its Transform, its kit actor and the actor's records lie apart in memory, and
  // the loop touches each of them once per step, each found through the one before. So while one body is
  // written back, the links of the next four are asked for, the game object and the actor three bodies
  // ahead, the component list and the actor's record they point to two ahead, and the Transform and the
  // simulated body one ahead: every load of the chain overlaps the work on earlier bodies instead of
  // following the last. The bodies ahead are found again from the list after each write-back, which may
  // change the lists.
  const auto prefetchAhead = [](const RigidbodyDepthLink* link) {
    const RigidbodyDepthLink* ahead[4] = {};
    // The link steps on before it is stored, so ahead[0] is the next body and ahead[3] the fourth.
    // Near the end of the list the remaining entries stay null.
    for (int k = 0; k < 4 && link != nullptr; ++k) ahead[k] = link = link->next;
    if (ahead[3] != nullptr) __builtin_prefetch(ahead[3]->next);
    if (ahead[2] != nullptr) {
      const Rigidbody* body = ahead[2]->body;
      __builtin_prefetch(body->GetGameObjectPtr());
      __builtin_prefetch(body->GetActor());
    }
    if (ahead[1] != nullptr) {
      const Rigidbody* body = ahead[1]->body;
      if (const GameObject* gameObject = body->GetGameObjectPtr())
        __builtin_prefetch(gameObject->GetComponentContainer().data());
      if (const kit3d::RigidDynamic* actor = body->GetActor()) actor->prefetchRecord();
    }
    if (ahead[0] != nullptr) {
      const Rigidbody* body = ahead[0]->body;
      if (const GameObject* gameObject = body->GetGameObjectPtr())
        if (gameObject->GetComponentCount() > 0) __builtin_prefetch(&gameObject->GetComponentAtIndex(0));
      if (const kit3d::RigidDynamic* actor = body->GetActor()) actor->prefetchBody();
    }
  };
  for (int depth = 0; depth < kDepthLists; ++depth) {
    for (RigidbodyDepthLink* link = m_DepthHeads[depth]; link != nullptr; link = link->next) {
      prefetchAhead(link);
      Rigidbody& body = *link->body;
      kit3d::RigidDynamic* actor = body.GetActor();
      // Without an actor there is no pose to copy. Sleeping bodies are passed over as well and so
      // get no velocity message.
      if (actor == nullptr || actor->isSleeping()) continue;
      // Constraints are applied before the pose is read, so that a correction they make is part of
      // what is copied. Bodies driven by their Transform get them too, although they leave the
      // loop on the next line.
      if (body.GetConstraints() != 0) body.ApplyConstraints();
      if (body.IsTransformDriven()) continue;
      GameObject& gameObject = body.GetGameObject();
      const kit3d::Pose pose = actor->getGlobalPose();
      gameObject.GetTransform()->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
      if (gameObject.GetSupportedMessages() & kSupportsVelocityChange) {
        // The message carries a pointer to this local, so a handler must not keep it after the
        // send.
        Vector3f velocity = FromKit(actor->getLinearVelocity());
        MessageData data = MessageData::Pointer(kMessageParamVelocity, &velocity);
        gameObject.SendMessageAny(Messages::kOnDidVelocityChange, data);
      }
    }
  }
}

// Switches the message for the collider classes as a whole, not for single objects. Calls are not
// counted: one true ends any number of falses, and a false without a later true would leave
// colliders deaf to moved Transforms.
void PhysicsManager::SetTransformMessageEnabled(bool enabled) {
  if (MessageHandlerTable* table = GetMessageHandlerTable()) {
    for (int32_t classID : m_ColliderClassIDs)
      table->SetMessageEnabled(classID, Messages::kOnTransformChanged.messageIndex, enabled);
  }
  m_TransformMessagesEnabled = enabled;
}

// Depth lists and deferred reports.

void PhysicsManager::LinkRigidbodyAtDepth(int depth, RigidbodyDepthLink& link) {
  // Unlinking first turns a second call into a move, so a link is in one list at most. New links
  // go to the tail and keep their order of arrival.
  UnlinkRigidbodyDepth(link);
  // A depth of 70 ends up in list 63. Bodies in that list are written in the order they were
  // linked, whatever their real depth, which is what the message warns of.
  if (depth >= kDepthLists - 1) {
    if (depth >= kDepthLists - 1)
      ORVEX_LOG_ERROR("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    depth = kDepthLists - 1;
  }
  if (depth < 0) depth = 0;
  link.list = depth;
  link.previous = m_DepthTails[depth];
  link.next = nullptr;
  if (link.previous != nullptr)
    link.previous->next = &link;
  else
    m_DepthHeads[depth] = &link;
  m_DepthTails[depth] = &link;
}

void PhysicsManager::UnlinkRigidbodyDepth(RigidbodyDepthLink& link) {
  // A negative list index means not linked, so unlinking twice has no effect. Otherwise the index
  // tells whose head or tail has to change when the link stands at an end.
  if (link.list < 0) return;
  if (link.previous != nullptr)
    link.previous->next = link.next;
  else
    m_DepthHeads[link.list] = link.next;
  if (link.next != nullptr)
    link.next->previous = link.previous;
  else
    m_DepthTails[link.list] = link.previous;
  link.next = link.previous = nullptr;
  link.list = -1;
}

void PhysicsManager::LinkDeferredReport(PhysicsDeferredReport& report) {
  // Linking a report that is already in the list would break the chain, so the flag ends the call
  // here.
  if (report.linked) return;
  report.linked = true;
  report.previous = nullptr;
  // New reports go to the head, so they are logged in the reverse of the order in which they were
  // linked.
  report.next = m_DeferredReports;
  if (m_DeferredReports != nullptr) m_DeferredReports->previous = &report;
  m_DeferredReports = &report;
}

void PhysicsManager::UnlinkDeferredReport(PhysicsDeferredReport& report) {
  if (!report.linked) return;
  if (report.previous != nullptr)
    report.previous->next = report.next;
  else
    m_DeferredReports = report.next;
  if (report.next != nullptr) report.next->previous = report.previous;
  report.next = report.previous = nullptr;
  report.linked = false;
}

// The kit's reports, recorded inside the fetch.

void PhysicsManager::onTrigger(kit3d::TriggerPair* pairs, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const kit3d::TriggerPair& pair = pairs[i];
    Collider* trigger = nullptr;
    Collider* other = nullptr;
    // While both shapes exist, their userData gives the colliders directly. The userData of a
    // removed shape must not be read, hence the other branch.
    if ((pair.flags & (kit3d::kTriggerPairRemovedTrigger | kit3d::kTriggerPairRemovedOther)) == 0) {
      trigger = static_cast<Collider*>(pair.triggerShape->userData);
      other = static_cast<Collider*>(pair.otherShape->userData);
    } else {
      // A removed shape is known only by its key: the pair's entries say whose it was.
      const TriggerKey key(pair.triggerSerial, pair.otherSerial);
      for (int map = 0; map < 2; ++map) {
        TriggerPairMap& pairsOf = map == 0 ? m_TriggerPairsA : m_TriggerPairsB;
        auto found = pairsOf.find(key);
        // A marked entry counts as gone. If neither map holds a live one, both colliders stay null
        // and the report is dropped below.
        if (found == pairsOf.end() || found->second.erase) continue;
        trigger = found->second.trigger;
        other = found->second.other;
        Mark(pairsOf, map == 0 ? m_EraseListA : m_EraseListB, found);
      }
    }
    if (trigger == nullptr || other == nullptr) continue;
    m_TriggerRecords.push_back({pair.status, trigger, other});
  }
}

void PhysicsManager::onContact(const kit3d::ContactPairHeader& header, const kit3d::ContactPair* pairs, uint32_t count) {
  // The actors are read below, so a report that names a removed one is dropped as a whole. A
  // removed shape costs only its own pair.
  if (header.flags & (kit3d::kContactPairHeaderRemovedActor0 | kit3d::kContactPairHeaderRemovedActor1)) return;
  Vector3f velocity[2];
  for (int side = 0; side < 2; ++side) {
    const kit3d::RigidActor* actor = header.actors[side];
    // A static or absent actor counts as standing still, so for a body hitting the ground the
    // relative velocity is the body's own, up to its sign.
    velocity[side] = actor != nullptr && actor->isDynamic()
                         ? FromKit(static_cast<const kit3d::RigidDynamic*>(actor)->getLinearVelocity())
                         : Vector3f(0.0f, 0.0f, 0.0f);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const kit3d::ContactPair& pair = pairs[i];
    if (pair.flags & (kit3d::kContactPairRemovedShape0 | kit3d::kContactPairRemovedShape1)) continue;
    PhysicsContactRecord record;
    record.events = pair.events;
    record.rigidbodyA = static_cast<Rigidbody*>(header.actors[0]->userData);
    record.rigidbodyB = static_cast<Rigidbody*>(header.actors[1]->userData);
    record.colliderA = static_cast<Collider*>(pair.shapes[0]->userData);
    record.colliderB = static_cast<Collider*>(pair.shapes[1]->userData);
    if (record.colliderA == nullptr || record.colliderB == nullptr) continue;
    // The record stores an index and not a pointer, because later pairs append to m_ContactPoints
    // and may move its storage. With 5 points stored and 3 extracted, firstPoint is 5 and
    // pointCount 3, and the next record starts at 8.
    record.firstPoint = static_cast<uint32_t>(m_ContactPoints.size());
    if (pair.contactCount > 0) {
      kit3d::ContactPairPoint buffer[kMaxContactPoints];
      // At most 16 points are copied, so pointCount below takes the extracted number and not
      // pair.contactCount.
      const uint32_t extracted = pair.extractContacts(buffer, kMaxContactPoints);
      for (uint32_t p = 0; p < extracted; ++p) {
        m_ContactPoints.push_back({record.colliderA, record.colliderB, FromKit(buffer[p].position), FromKit(buffer[p].normal)});
        // Without this flag the point impulses are not read and the total keeps its initial value.
        if (pair.flags & kit3d::kContactPairHasImpulses) record.totalImpulse += FromKit(buffer[p].impulse);
      }
      record.pointCount = extracted;
    }
    // Stored as A against B, whichever side receives it; CreateScriptCollision turns it round for
    // side A.
    record.relativeVelocity = velocity[0] - velocity[1];
    m_ContactRecords.push_back(record);
  }
}

// Dispatch.

void PhysicsManager::ProcessRecordedReports() {
  {
    // The records hold plain pointers to colliders and bodies. If a handler could destroy one of
    // them at once, the records still to come would point at freed memory.
    ForbidImmediateDestroy forbid;
    ProcessTriggerEnterExit();
    // Runs after enter and exit, so a pair that entered in this step gets its first stay message
    // now, while one that ended is already marked and gets none.
    ProcessTriggerStay();
    ProcessContacts();
    ProcessJointBreaks();
  }
  // The messages point into these lists, so they are emptied only after the last send.
  m_TriggerRecords.clear();
  m_ContactRecords.clear();
  m_ContactPoints.clear();
}

// Decides which map a new pair goes to: A for pairs that get stay messages, B for the rest. Asks
// each collider's own object and its body's object, because SendTriggerMessage can reach any of
// them.
bool PhysicsManager::WantsTriggerStay(const Collider& trigger, const Collider& other) const {
  for (const Collider* collider : {&trigger, &other}) {
    if (collider->GetGameObject().GetSupportedMessages() & kSupportsTriggerStay) return true;
    const Rigidbody* body = collider->GetRigidbody();
    if (body != nullptr && (body->GetGameObject().GetSupportedMessages() & kSupportsTriggerStay)) return true;
  }
  return false;
}

// The entry stays in the map until EraseMarkedTriggerPairs runs. Callers test the erase flag
// first, so an entry already marked is not listed again.
void PhysicsManager::Mark(TriggerPairMap& map, std::vector<TriggerKey>& eraseList, TriggerPairMap::iterator entry) {
  (void)map;
  entry->second.erase = true;
  eraseList.push_back(entry->first);
}

void PhysicsManager::ProcessTriggerEnterExit() {
  for (const TriggerRecord& record : m_TriggerRecords) {
    kit3d::Shape* triggerShape = record.trigger->GetShape();
    kit3d::Shape* otherShape = record.other->GetShape();
    // The key is made from the shapes' serials, so a record whose collider no longer has a shape
    // cannot be matched and is dropped.
    if (triggerShape == nullptr || otherShape == nullptr) continue;
    const TriggerKey key(triggerShape->getSerial(), otherShape->getSerial());
    const MessageIdentifier* message = nullptr;
    if (record.status == kTouchLost) {
      message = &Messages::kOnTriggerExit;
      // Both maps are searched, since a pair promoted to stay messages is in A and in B at once.
      for (int map = 0; map < 2; ++map) {
        TriggerPairMap& pairs = map == 0 ? m_TriggerPairsA : m_TriggerPairsB;
        auto found = pairs.find(key);
        if (found != pairs.end() && !found->second.erase) Mark(pairs, map == 0 ? m_EraseListA : m_EraseListB, found);
      }
    } else if (record.status == kTouchFound) {
      message = &Messages::kOnTriggerEnter;
      TriggerPairMap& pairs = WantsTriggerStay(*record.trigger, *record.other) ? m_TriggerPairsA : m_TriggerPairsB;
      // Overwriting an entry also revives one that was marked earlier: erase is false again, and
      // the final clean-up, which tests the flag, then keeps the pair.
      pairs[key] = TriggerPairEntry{false, record.trigger, record.other};
    } else {
      continue;
    }
    SendTriggerMessage(*record.trigger, *record.other, *message);
  }
}

// Sends two to four messages. The trigger's own object and the other side's receiver get one each;
// the other collider's own object gets one more if it is a trigger whose body sits elsewhere, and
// so does the trigger's body if it is on a different object. A trigger on a child of a body,
// touching a plain collider without a body, therefore causes three.
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message) {
  GameObject& otherReceiver = ReceiverOf(other);
  GameObject& triggerReceiver = ReceiverOf(trigger);
  SendTo(trigger.GetGameObject(), message, other);
  SendTo(otherReceiver, message, trigger);
  if (&otherReceiver != &other.GetGameObject() && other.GetIsTrigger()) SendTo(other.GetGameObject(), message, trigger);
  if (&triggerReceiver != &trigger.GetGameObject()) SendTo(triggerReceiver, message, other);
}

void PhysicsManager::ProcessTriggerStay() {
  // Only map A is walked; pairs that nobody wanted stay messages for are in B and cost nothing
  // here.
  for (auto it = m_TriggerPairsA.begin(); it != m_TriggerPairsA.end(); ++it) {
    if (it->second.erase) continue;
    Collider& trigger = *it->second.trigger;
    Collider& other = *it->second.other;
    const kit3d::Shape* triggerShape = trigger.GetShape();
    const kit3d::Shape* otherShape = other.GetShape();
    // A shape replaced or removed since the pair entered ends the pair.
    if (triggerShape == nullptr || otherShape == nullptr ||
        TriggerKey(triggerShape->getSerial(), otherShape->getSerial()) != it->first) {
      Mark(m_TriggerPairsA, m_EraseListA, it);
      continue;
    }
    SendTriggerMessage(trigger, other, Messages::kOnTriggerStay);
  }
}

void PhysicsManager::ProcessContacts() {
  for (PhysicsContactRecord& record : m_ContactRecords) {
    // A record without points may have a firstPoint equal to the list's size, so the address is
    // taken only when there is a point.
    record.points = record.pointCount > 0 ? &m_ContactPoints[record.firstPoint] : nullptr;
    auto sendBoth = [&record](const MessageIdentifier& message) {
      for (uint8_t side = 0; side < 2; ++side) {
        // Both receivers share this one record. The side is set just before each send and decides
        // whose view of the contact is built, so the record means the right thing only while that
        // send lasts.
        record.receiverSide = side;
        Rigidbody* body = side == 0 ? record.rigidbodyA : record.rigidbodyB;
        Collider* collider = side == 0 ? record.colliderA : record.colliderB;
        GameObject* receiver = body != nullptr ? body->GetGameObjectPtr() : collider->GetGameObjectPtr();
        if (receiver == nullptr) continue;
        MessageData data = MessageData::Pointer(kMessageParamCollision, &record);
        receiver->SendMessageAny(message, data);
      }
    };
    // One report can carry several events, so these are separate tests, and the messages go out in
    // the order enter, exit, stay.
    if (record.events & kTouchFound) sendBoth(Messages::kOnCollisionEnter);
    if (record.events & kTouchLost) sendBoth(Messages::kOnCollisionExit);
    if (record.events & kTouchPersists) sendBoth(Messages::kOnCollisionStay);
  }
}

void PhysicsManager::onConstraintBreak(kit3d::D6Joint* const* joints, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (const auto* joint = static_cast<const Object*>(joints[i]->userData)) QueueBrokenJoint(joint->GetInstanceID());
}

void PhysicsManager::QueueBrokenJoint(int32_t instanceID) {
  // The ID is queued and not the pointer, because handlers that run before the break is processed
  // may destroy the joint.
  if (IsObjectAvailable(instanceID)) m_BrokenJoints.push_back(instanceID);
}

void PhysicsManager::ProcessJointBreaks() {
  // Gives null when the ID no longer leads to an object or leads to one that is not a joint.
  const auto jointOf = [](int32_t instanceID) -> Joint* {
    Object* object = LookupObjectLocked(instanceID, 0);
    if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDJoint)) return nullptr;
    return static_cast<Joint*>(object);
  };
  // A message may queue more breaks; the ones queued before it are taken by index.
  for (size_t i = 0; i < m_BrokenJoints.size(); ++i) {
    const int32_t instanceID = m_BrokenJoints[i];
    Joint* joint = jointOf(instanceID);
    GameObject* gameObject = joint != nullptr ? joint->GetGameObjectPtr() : nullptr;
    // An inactive object gets no message, but its joint is destroyed below all the same.
    if (gameObject != nullptr && gameObject->IsActive()) {
      Vector3f force, torque;
      // Both values are filled in by the call, but just the size of the force is sent: (3, 4, 0)
      // arrives as 5.
      joint->GetConstraintForce(force, torque);
      MessageData data;
      data.type = kMessageParamFloat;
      data.floatValue = Magnitude(force);
      gameObject->SendMessageAny(Messages::kOnJointBreak, data);
    }
    // The message may have destroyed the joint (deferred) or its game object: look it up again.
    joint = jointOf(instanceID);
    if (joint != nullptr && joint->GetGameObjectPtr() != nullptr) {
      // ProcessRecordedReports forbids immediate destruction during dispatch, so the ban is lifted
      // for this one call. It is then set to true and not to its earlier value, so this method
      // belongs inside that guard.
      SetImmediateDestroyForbidden(false);
      DestroyObjectImmediate(joint, false);
      SetImmediateDestroyForbidden(true);
    }
  }
  m_BrokenJoints.clear();
}

void PhysicsManager::EraseMarkedTriggerPairs() {
  for (int map = 0; map < 2; ++map) {
    TriggerPairMap& pairs = map == 0 ? m_TriggerPairsA : m_TriggerPairsB;
    std::vector<TriggerKey>& eraseList = map == 0 ? m_EraseListA : m_EraseListB;
    for (const TriggerKey& key : eraseList) {
      auto found = pairs.find(key);
      // The flag is tested again because a marked pair may have entered anew since. A pair marked,
      // revived and marked again is listed twice; the second lookup then finds nothing.
      if (found != pairs.end() && found->second.erase) pairs.erase(found);
    }
    eraseList.clear();
  }
}

// Trigger pairs that change hands.

template <class Match>
void PhysicsManager::EndTriggerPairsWhere(Match match) {
  // Pairs are just marked. When this runs between steps, the marked entries stay in the maps until
  // the end of the next fixed step and count as gone until then.
  for (int map = 0; map < 2; ++map) {
    TriggerPairMap& pairs = map == 0 ? m_TriggerPairsA : m_TriggerPairsB;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
      if (!it->second.erase && (match(*it->second.trigger) || match(*it->second.other)))
        Mark(pairs, map == 0 ? m_EraseListA : m_EraseListB, it);
  }
}

// Copies live pairs from map B to map A when either side matches, so stay messages can begin for
// pairs that entered before anybody listened. Whether they are wanted is up to the caller; it is
// not checked here. The entry in B stays, so a later exit has to mark both.
template <class Match>
void PhysicsManager::PromoteTriggerStayPairsWhere(Match match) {
  for (auto& [key, entry] : m_TriggerPairsB) {
    if (entry.erase || entry.trigger == nullptr || entry.other == nullptr) continue;
    if (!match(*entry.trigger) && !match(*entry.other)) continue;
    const kit3d::Shape* triggerShape = entry.trigger->GetShape();
    const kit3d::Shape* otherShape = entry.other->GetShape();
    if (triggerShape == nullptr || otherShape == nullptr) continue;
    // The key uses the shapes' present serials, because ProcessTriggerStay compares against those
    // and would end a pair filed under old ones.
    m_TriggerPairsA[TriggerKey(triggerShape->getSerial(), otherShape->getSerial())] =
        TriggerPairEntry{false, entry.trigger, entry.other};
  }
}

void PhysicsManager::EndTriggerPairs(const Collider& collider) {
  EndTriggerPairsWhere([&collider](const Collider& c) { return &c == &collider; });
}

// Pairs are matched through each collider's current body, so this must run while the colliders
// still point at the body.
void PhysicsManager::EndTriggerPairs(const Rigidbody& body) {
  EndTriggerPairsWhere([&body](const Collider& c) { return c.GetRigidbody() == &body; });
}

void PhysicsManager::PromoteTriggerStayPairs(const Collider& collider) {
  PromoteTriggerStayPairsWhere([&collider](const Collider& c) { return &c == &collider; });
}

// As with ending pairs, colliders not yet attached to the body are not found.
void PhysicsManager::PromoteTriggerStayPairs(const Rigidbody& body) {
  PromoteTriggerStayPairsWhere([&body](const Collider& c) { return c.GetRigidbody() == &body; });
}

// Interpolation.

void PhysicsManager::UpdateInterpolation() {
  const TimeManager* time = GetTimeManagerPtr();
  if (time == nullptr) return;
  UpdateInterpolation(time->GetCurTime(), time->GetFixedTime().curFrameTime, time->GetFixedDeltaTime());
}

void PhysicsManager::UpdateInterpolation(double frameTime, double fixedTime, float delta) {
  // Leaves before the messages are switched off, so they are not left disabled.
  if (!m_RigidbodyClassRegistered) return;
  MessageHandlerTable* table = GetMessageHandlerTable();
  // These poses are for display between steps. Bodies are silenced along with the colliders, or
  // the drawn pose would be taken for a move and fed back into the simulation.
  SetTransformMessageEnabled(false);
  if (table != nullptr) table->SetMessageEnabled(kClassIDRigidbody, Messages::kOnTransformChanged.messageIndex, false);
  const float t = InterpolationTime(frameTime, fixedTime);
  // With a step of 0.02 and a frame 0.005 past the last fixed time, the fraction is 0.25: a body
  // that went from x = 1 to x = 2 is drawn at 1.25. The fraction is held between 0 and 1, and a
  // step length of zero or less gives 1, the newest pose.
  float fraction = delta > 0.0f ? t / delta : 1.0f;
  fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
  for (RigidbodyInterpolationRecord* record = m_InterpolatedBodies; record != nullptr; record = record->next) {
    Rigidbody& body = *record->body;
    // A skipped or sleeping body keeps the Transform it has.
    if (record->skip != 0 || body.IsSleeping() || body.GetGameObjectPtr() == nullptr) continue;
    Vector3f position;
    Quaternionf rotation;
    if (body.GetInterpolation() == 1) {
      position = body.GetPosition() * fraction + record->position * (1.0f - fraction);
      rotation = QuaternionSlerp(record->rotation, body.GetRotation(), fraction);
    } else if (body.GetInterpolation() == 2) {
      // Extrapolation uses the time itself and not the clamped fraction: a velocity of 4 along x
      // and t = 0.005 draw the body 0.02 ahead.
      position = body.GetPosition() + body.GetVelocity() * t;
      const Vector3f omega = body.GetAngularVelocity();
      const float h = Magnitude(omega);
      Quaternionf delta = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
      // Close to zero the division by h is of no use, so the identity rotation stays.
      if (h > 1e-5f) {
        // A quaternion holds half the turned angle, hence the 0.5. At 3.14 radians a second about
        // y and t = 0.5, s and c are both about 0.707, a quarter turn.
        const float s = std::sin(t * h * 0.5f), c = std::cos(t * h * 0.5f);
        const Quaternionf turn(omega.x * s / h, omega.y * s / h, omega.z * s / h, c);
        const float length = Magnitude(turn);
        if (length >= 1e-5f) delta = turn / length;
      }
      // Multiplying on the left applies the turn about world axes.
      rotation = delta * body.GetRotation();
    } else {
      continue;
    }
    body.GetGameObject().GetTransform()->SetPositionAndRotation(position, rotation);
  }
  SetTransformMessageEnabled(true);
  if (table != nullptr) table->SetMessageEnabled(kClassIDRigidbody, Messages::kOnTransformChanged.messageIndex, true);
}

// Takes back the drawn offset before the first fixed step: Transforms return to the simulated
// pose, so code running in the step does not work from an interpolated one. No notification is
// sent, because the kit already has this pose.
void PhysicsManager::ResetInterpolation() {
  for (RigidbodyInterpolationRecord* record = m_InterpolatedBodies; record != nullptr; record = record->next) {
    Rigidbody& body = *record->body;
    if (body.IsSleeping() || body.GetGameObjectPtr() == nullptr) continue;
    body.GetGameObject().GetTransform()->SetPositionAndRotationWithoutNotification(body.GetPosition(), body.GetRotation());
  }
}

void PhysicsManager::LateFrameUpdate() {
  if (!Cloth::ClothSceneExists()) return;
  Cloth::ScheduleClothSkinning();
  // A cloth scene that has no cloth left is released here instead of being stepped.
  if (Cloth::ClothSceneCount() > 0) {
    StepClothScene();
  } else {
    Cloth::ReleaseClothScene();
  }
}

void PhysicsManager::StepClothScene() {
  const TimeManager* time = GetTimeManagerPtr();
  const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
  // The flag is false outside play mode and when no time has passed, which includes the case
  // without a time manager, where delta is 0.
  Cloth::StepClothScene(delta, IsPlaying() && delta > 0.0f);
}

void PhysicsManager::ReleaseClothScene() {
  Cloth::ReleaseClothScene();
}

void PhysicsManager::FinishClothSkinning() {
  Cloth::FinishClothSkinning();
}
