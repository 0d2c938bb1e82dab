"""The Game Center scenario's expected callbacks, one a line as "<frame> <callback>", written apart from
the engine from the rules: each callback carries the number of frames run before it reached scripts (a
queued one counts the frame that hands it over); queued ones come one a frame, oldest first.

The scenario (GameCenterScenarioTests.cpp): sign in; two friends whose photos arrive last first; one other
player; one achievement description with its image; the achievements, then progress above the cached
one; a score; a leaderboard of one score; one frame after each step, then frames until nothing waits.
"""

EVENTS = [
    # Sign-in and friends before the first frame: the friends' records at once, their photos as they
    # come (last first); success of the sign-in waits for the local player's photo and is queued, then
    # the friends' trigger after their last photo.
    (0, "ClearFriends 2"),
    (0, "SetFriends 0 Ann G:a friend 76x76"),
    (0, "SetFriends 1 Bea G:b friend 76x76"),
    (0, "SetFriendImage 1 96x64 G:b"),
    (0, "SetFriendImage 0 96x64 G:a"),
    (1, "AuthenticateCallbackWrapper 1"),
    # Another player, whose friendship the friends list answers; its trigger waits behind the friends'.
    (1, "ClearUsers 1"),
    (1, "SetUser 0 Xan G:x other 76x76"),
    (1, "SetUserImage 0 96x64 G:x"),
    (2, "TriggerFriendsCallbackWrapper 1"),
    (2, "ClearAchievementDescriptions 1"),
    (2, "SetAchievementDescription 0 d1 One got not yet hidden=0 points=10"),
    (2, "SetAchievementDescriptionImage 0 96x64 d1"),
    (3, "TriggerUsersCallbackWrapper"),
    # The achievements come back at once; the progress above the cached 50 is reported and answered
    # through the queue.
    (3, "AchievementCallbackWrapper [ a:50:0:0:1000 ]"),
    (4, "TriggerAchievementDescriptionCallback"),
    (5, "ProgressCallbackWrapper 1"),
    # The leaderboard gets its scores, range and title at once (no local score), its answer queued.
    (5, "board.SetScores [ b 7/0 @10 7 G:a #1 ]"),
    (5, "board.SetMaxRange 1"),
    (5, "board.SetTitle Board b"),
    (6, "ScoreCallbackWrapper 1"),
    (7, "LeaderboardCallbackWrapper 1"),
]

# What the scripts' callbacks hear in the bridge's session (Mono/GameCenterBindingTests.cpp), by frame (0
# before the first): each callback shows what its script would read then. Photos are one colour each, so
# a texture shows as its size and its colour; a badge image whose bytes are not an image still arrives.
EPOCH_TICKS = 621355968000000000
TICKS_PER_SECOND = 10000000
SCRIPT_EVENTS = [
    # Success of the sign-in after the local player's photo, in the first frame, the profile filled first.
    (1, "authenticate true Me G:me other 3 5x3 #0a141e signed-in"),
    # Photos 2 and 0 before frame 2, photo 1 after it: the friends' callback once, in frame 3.
    (3, "friends true [Ann G:a friend 3 4x4 #c80000, Bea G:b friend 3 6x2 #00c800, Cid G:c friend 3 2x6 #0000c8]"),
    (4, "users [Xan G:x other 3 3x3 #5a5a5a]"),
    (5, "descriptions [d1 One got/not yet 10 image]"),
    (6, "descriptions [d1 One got/not yet 10 image]"),
    # The achievements come back inside the load; 40 is not above the cached 50, answered in a frame.
    (6, "achievements [a 50 @%d]" % (EPOCH_TICKS + 1000 * TICKS_PER_SECOND)),
    (7, "progress false"),
    # 2^33 + 5 travels as low 5, high 2.
    (8, "board true Board b range 1 [b %d big G:a #1 @%d]" % (2 ** 33 + 5, EPOCH_TICKS + 10 * TICKS_PER_SECOND)),
]

if __name__ == "__main__":
    import sys

    for frame, event in SCRIPT_EVENTS if sys.argv[1:] == ["scripts"] else EVENTS:
        print(frame, event)
